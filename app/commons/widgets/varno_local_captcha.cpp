/*
 * Makes, draws and checks a picture code on the client. A refresh picks the code together with
 * every random detail of its drawing and notes the time; painting replays those stored values, and
 * a check compares the typed text with the same code. The controller and the view point at each
 * other, and each destructor clears the other's pointer if it still points back.
 */
#include "commons/widgets/varno_local_captcha.h"

#include <QPainter>
#include <QRandomGenerator>

#include "commons/utils/clock.h"
#include "commons/widgets/varno_style.h"

namespace {

constexpr int kNoiseLines = 4;
constexpr qreal kMaxAngle = 25;  // degrees either way

// The result includes low but not high, as generateDouble gives values from 0 up to but not
// including 1.
qreal uniform(QRandomGenerator& random, qreal low, qreal high) {
  return low + random.generateDouble() * (high - low);
}

}  // namespace

QList<QColor> VarnoLocalCaptchaOptions::defaultTextColors() {
  return {QColor::fromRgba(0xFF000000), QColor::fromRgba(0xFF4CAF50), QColor::fromRgba(0xFF2196F3),
          QColor::fromRgba(0xFFFF5252), QColor::fromRgba(0xFF009688), QColor::fromRgba(0xFFFFC107),
          QColor::fromRgba(0xFF7C4DFF), QColor::fromRgba(0x8A000000), QColor::fromRgba(0xFF607D8B),
          QColor::fromRgba(0xFF795548)};
}

VarnoLocalCaptchaController::~VarnoLocalCaptchaController() {
  // The test spares a view that has since been given another controller.
  if (_view != nullptr && _view->_controller == this) _view->_controller = nullptr;
}

void VarnoLocalCaptchaController::refresh() {
  if (_view != nullptr) _view->refresh();
}

CaptchaCheck VarnoLocalCaptchaController::check(const QString& typed) const {
  return _view != nullptr ? _view->check(typed) : CaptchaCheck::wrongCode;
}

VarnoLocalCaptcha::VarnoLocalCaptcha(VarnoLocalCaptchaController* controller,
                                     VarnoLocalCaptchaOptions options, QWidget* parent)
    : TappableWidget(parent), _controller(controller), _options(std::move(options)) {
  setFixedSize(_options.width, _options.height);
  setCursor(Qt::PointingHandCursor);
  // Attaching replaces the view the controller had before, so its later calls go to the newest
  // view.
  if (_controller != nullptr) _controller->_view = this;
  refresh();
}

VarnoLocalCaptcha::~VarnoLocalCaptcha() {
  // An older view that goes away must not detach a newer one that has taken over the controller.
  if (_controller != nullptr && _controller->_view == this) _controller->_view = nullptr;
}

QSize VarnoLocalCaptcha::sizeHint() const { return {_options.width, _options.height}; }

void VarnoLocalCaptcha::refresh() {
  QRandomGenerator& random = *QRandomGenerator::global();
  _code.clear();
  _glyphs.clear();
  _noise.clear();
  const QString& characters = _options.characters;
  // Each character gets an equal slot: 130 / 4 = 32.5 wide by default. The lower bound of 1 avoids
  // a division by zero when the length is 0.
  const qreal slot = qreal(_options.width) / std::max(1, _options.length);
  // With no characters to choose from the code stays empty, and check then accepts nothing.
  for (int index = 0; index < _options.length && !characters.isEmpty(); ++index) {
    const QChar character = characters.at(random.bounded(int(characters.size())));
    _code.append(character);
    const QColor color =
        _options.textColors.isEmpty()
            ? QColor(Qt::black)
            : _options.textColors.at(random.bounded(int(_options.textColors.size())));
    // In the first default slot the centre is at 16.25, give or take 3.9, so neighbours keep their
    // order.
    const QPointF centre(slot * (index + 0.5) + uniform(random, -slot * 0.12, slot * 0.12),
                         _options.height / 2.0 + uniform(random, -3, 3));
    _glyphs.append({character, color, uniform(random, -kMaxAngle, kMaxAngle), centre});
  }
  for (int line = 0; line < kNoiseLines; ++line) {
    QColor color = _options.textColors.isEmpty()
                       ? QColor(Qt::black)
                       : _options.textColors.at(random.bounded(int(_options.textColors.size())));
    color.setAlphaF(color.alphaF() * 0.5);
    // Each line runs from the left 30 % to the right 30 %, so it crosses the middle: at width 130,
    // from x 0–39 to x 91–130.
    _noise.append(
        {QPointF(uniform(random, 0, _options.width * 0.3), uniform(random, 0, _options.height)),
         QPointF(uniform(random, _options.width * 0.7, _options.width),
                 uniform(random, 0, _options.height)),
         color});
  }
  _refreshedAt = Clock::instance().now();
  update();
}

CaptchaCheck VarnoLocalCaptcha::check(const QString& typed) const {
  // Expiry is tested first, so even the right code counts as expired; at exactly `expiry` it still
  // passes.
  if (Clock::instance().now() - _refreshedAt > _options.expiry) return CaptchaCheck::expired;
  const Qt::CaseSensitivity sensitivity =
      _options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  // Without the empty test, empty input would match an empty code.
  return !_code.isEmpty() && typed.compare(_code, sensitivity) == 0 ? CaptchaCheck::valid
                                                                    : CaptchaCheck::wrongCode;
}

void VarnoLocalCaptcha::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), _options.background);
  for (const NoiseLine& line : _noise) {
    painter.setPen(QPen(line.color, 1.2));
    painter.drawLine(line.from, line.to);
  }
  const QFont font = varnoFont(_options.height * 0.56, QFont::Bold);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  for (const Glyph& glyph : _glyphs) {
    painter.save();
    painter.translate(glyph.centre);
    painter.rotate(glyph.angle);
    painter.setPen(glyph.color);
    const QString text(glyph.character);
    const qreal width = metrics.horizontalAdvance(text);
    // drawText takes the baseline, not the centre. With ascent 24 and descent 6 the baseline lies
    // 9 below the centre, so the text spans 15 above to 15 below and turns about its middle.
    painter.drawText(QPointF(-width / 2, (metrics.ascent() - metrics.descent()) / 2), text);
    painter.restore();
  }
}
