/*
 * A code field whose end control moves through three phases: idle, requesting, counting. A tap
 * runs requestCode(), which awaits the callback and then returns to idle or starts the countdown,
 * whose end returns to idle as well. The field holds the phase and the remaining seconds, and the
 * control reads them back when measured or painted. Every change to them must therefore be
 * followed by phaseChanged(), or the control keeps its old size and picture.
 */
#include "commons/widgets/varno_text_field/code_varno_text_field.h"

#include <QFontMetrics>
#include <QPainter>

#include "commons/detached_task.h"
#include "commons/utils/clock_animation.h"

namespace {

constexpr qreal kCodeVarnoTextFieldFontSize = 14;
constexpr QRgb kCountdownColor = 0xFF999999;
constexpr std::chrono::milliseconds kTick{1000};
constexpr std::chrono::milliseconds kRingTurn{1000};

// Replaces two of the caller's options before the base class sees them: the clear icon becomes the
// standard one and a submit handler is dropped.
VarnoTextFieldOptions codeOptions(VarnoTextFieldOptions options) {
  options.clearIcon = VarnoTextField::standardClearIcon;
  options.onSubmitted = nullptr;
  return options;
}

QFont linkFont() { return varnoFont(kCodeVarnoTextFieldFontSize, QFont::Bold); }

}  // namespace

CodeVarnoTextField::CodeVarnoTextField(VarnoTextFieldOptions options, const QString& buttonText,
                                       std::chrono::seconds countdown,
                                       std::function<QCoro::Task<bool>()> onGetCode,
                                       QWidget* parent)
    : VarnoTextField(codeOptions(std::move(options)), parent),
      _buttonText(buttonText),
      _countdown(countdown),
      _onGetCode(std::move(onGetCode)),
      _own{std::make_shared<LengthLimitingTextInputFormatter>(6),
           FilteringTextInputFormatter::deny(QStringLiteral("[^0-9]"))} {
  // Runs in the body, once the members are set, because the control's constructor already reads
  // the phase from this field.
  _buildSuffixWidget();
}

// Adds the six-digit rule ahead of the base rules. The formatters limit what can be typed, but a
// short entry such as 12345 still gets past them and fails here.
QList<ValidationRule> CodeVarnoTextField::validationRules() const {
  return QList<ValidationRule>{ValidationRule::pattern(QStringLiteral("^\\d{6}$"),
                                                       QStringLiteral("验证码必须为6位数字"))} +
         VarnoTextField::validationRules();
}

TextInputFormatters CodeVarnoTextField::inputFormatters() const {
  return _own + VarnoTextField::inputFormatters();
}

void CodeVarnoTextField::_buildSuffixWidget() {
  _control = new CodeRequestControl(this);
  setSuffix(dividedSuffix(_control));
}

QString CodeVarnoTextField::suffixText() const {
  switch (_phase) {
    case Phase::idle:
      return _buttonText;
    case Phase::requesting:
      return {};
    case Phase::counting:
      return QString::number(_remaining) + QStringLiteral("s重新获取");
  }
  return {};
}

void CodeVarnoTextField::setPhase(Phase phase) {
  _phase = phase;
  if (_control != nullptr) _control->phaseChanged();
}

// The field may be destroyed while the callback is awaited. `self` lives in the coroutine's frame
// and turns null then, so it is checked before any member is touched after the await.
QCoro::Task<> CodeVarnoTextField::requestCode() {
  const QPointer<CodeVarnoTextField> self(this);
  // Set before the callback is called, so that onTap() turns away further taps during the request.
  setPhase(Phase::requesting);
  bool ok = false;
  try {
    // Without a callback `ok` stays false and the link returns.
    if (_onGetCode) ok = co_await _onGetCode();
  } catch (...) {
    // The request failed with an error instead of false: back to the link, and the error goes
    // on to the log.
    if (self != nullptr) {
      _timer.stop();
      setPhase(Phase::idle);
    }
    throw;
  }
  if (self == nullptr) co_return;  // the field went away meanwhile
  if (!ok) {
    _timer.stop();
    setPhase(Phase::idle);
    co_return;
  }
  _startCountdown();
}

void CodeVarnoTextField::_startCountdown() {
  // Set before the phase, since setPhase() makes the control take up the countdown text.
  _remaining = int(_countdown.count());
  setPhase(Phase::counting);
  _timer.start(
      kTick,
      [this] {
        // Zero is shown for a full tick too: from 60, the 60th tick brings 0 and the 61st brings
        // back the link.
        if (_remaining >= 1) {
          --_remaining;
          if (_control != nullptr) _control->phaseChanged();
          return;
        }
        _timer.stop();
        setPhase(Phase::idle);
      },
      true);
}

CodeRequestControl::CodeRequestControl(CodeVarnoTextField* field) : _field(field) {
  // Pressing the control does not take the keyboard focus from the text field.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  phaseChanged();
}

// Fits cursor, ring timer and size to the current phase. It also runs on each countdown tick and
// on showing, so it must bear being called repeatedly in the same phase.
void CodeRequestControl::phaseChanged() {
  const bool idle = _field->phase() == CodeVarnoTextField::Phase::idle;
  setCursor(idle ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (_field->phase() == CodeVarnoTextField::Phase::requesting) {
    _spinStart = Clock::instance().now();
    // A hidden control starts no frames; showEvent() comes back here and starts them if the
    // request is still running.
    if (isVisible())
      _frames.start(
          ClockAnimation::frameInterval, [this] { update(); }, true);
  } else {
    _frames.stop();
  }
  // The phases differ in width, and the countdown text shrinks as digits fall away, so the layout
  // has to ask for the size again.
  updateGeometry();
  update();
}

// Each text is measured in the font paintEvent() uses for it, bold for the link and normal for the
// countdown. A link 150 pixels wide gets 120 and is shortened with an ellipsis when painted.
QSize CodeRequestControl::sizeHint() const {
  switch (_field->phase()) {
    case CodeVarnoTextField::Phase::idle: {
      const QFontMetrics metrics(linkFont());
      return {std::min(maxLinkWidth, metrics.horizontalAdvance(_field->suffixText())),
              metrics.height()};
    }
    case CodeVarnoTextField::Phase::requesting:
      return {ringSize, ringSize};
    case CodeVarnoTextField::Phase::counting: {
      const QFontMetrics metrics(varnoFont(kCodeVarnoTextFieldFontSize));
      return {metrics.horizontalAdvance(_field->suffixText()), metrics.height()};
    }
  }
  return {};
}

void CodeRequestControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = QColor::fromRgba(VarnoColors::accent);
  switch (_field->phase()) {
    case CodeVarnoTextField::Phase::idle: {
      painter.setFont(linkFont());
      painter.setPen(accent);
      const QString text =
          QFontMetrics(linkFont()).elidedText(_field->suffixText(), Qt::ElideRight, width());
      painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
      break;
    }
    case CodeVarnoTextField::Phase::requesting: {
      // Three quarters of a ring, turning once a second.
      const auto elapsed = (Clock::instance().now() - _spinStart) % kRingTurn;
      // In sixteenths of a degree, negative for clockwise: 250 ms into a turn gives -1440, which
      // is 90 degrees on.
      const int start = -int(360 * 16 * elapsed.count() / kRingTurn.count());
      painter.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap));
      // One pixel off each side keeps the two-pixel pen inside the ring's square.
      const QRectF ring = QRectF(0, 0, ringSize, ringSize).adjusted(1, 1, -1, -1);
      painter.drawArc(ring.translated((width() - ringSize) / 2.0, (height() - ringSize) / 2.0),
                      start, 270 * 16);
      break;
    }
    case CodeVarnoTextField::Phase::counting:
      painter.setFont(varnoFont(kCodeVarnoTextFieldFontSize));
      painter.setPen(QColor::fromRgba(kCountdownColor));
      painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, _field->suffixText());
      break;
  }
}

void CodeRequestControl::showEvent(QShowEvent*) { phaseChanged(); }

void CodeRequestControl::hideEvent(QHideEvent*) { _frames.stop(); }

// This check is what keeps a second request from starting during a request or a countdown.
void CodeRequestControl::onTap() {
  if (_field->phase() != CodeVarnoTextField::Phase::idle) return;
  startDetached(_field->requestCode());
}
