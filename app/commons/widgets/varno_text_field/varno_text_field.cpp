/*
 * Keeps a QLineEdit and a TextEditingController in step and shows the result of validation around
 * them. A user edit goes through the filters, into the input and then into the controller, whose
 * changed signal leads to validation, a refresh of the display and the onChanged call. Text set
 * from code through the controller is validated and shown the same way but passes no filters.
 * _syncing keeps the input's signals from flowing back while it is being written, and _suppress
 * holds back onChanged for updateText.
 */
#include "commons/widgets/varno_text_field/varno_text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "commons/utils/assets.h"
#include "commons/widgets/varno_divider_line.h"

namespace {

constexpr qreal kFrameRadius = 18;
constexpr qreal kBorderWidth = 0.6;
constexpr QRgb kEnabledBackground = 0xFFF4F3F8;
constexpr QRgb kDisabledBackground = 0xFFD8D8D8;
constexpr QRgb kHintColor = 0xFF999999;
constexpr qreal kErrorFontSize = 12;

// The rounded frame around the input; it draws the background and, while the text is invalid,
// the red border with its glow.
class FieldFrame : public QWidget {
 public:
  explicit FieldFrame(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
  }

  void setLook(bool enabled, bool valid) {
    if (enabled == _enabled && valid == _valid) return;
    _enabled = enabled;
    _valid = valid;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor background = QColor::fromRgba(_enabled ? kEnabledBackground : kDisabledBackground);
    const QRectF box = QRectF(rect()).adjusted(kBorderWidth / 2, kBorderWidth / 2,
                                               -kBorderWidth / 2, -kBorderWidth / 2);
    // A frame 36 high has a box of 35.4, so the radius is 17.7, not 18, and the ends are half
    // circles.
    const qreal radius = std::min(kFrameRadius, box.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(box, radius, radius);
    const QColor red = QColor::fromRgba(VarnoTextField::errorColor);
    if (!_valid) {
      // A faint red glow just inside the border (a widget cannot draw outside itself).
      for (int ring = 1; ring <= 3; ++ring) {
        QColor glow = red;
        // The glow fades inwards: alpha 0.12, 0.06 and 0.04 for the rings 1, 2 and 3 in from the
        // box.
        glow.setAlphaF(0.12 / ring);
        painter.setPen(QPen(glow, 1.0));
        painter.setBrush(Qt::NoBrush);
        const qreal in = ring;
        painter.drawRoundedRect(box.adjusted(in, in, -in, -in), radius - in, radius - in);
      }
    }
    painter.setPen(QPen(_valid ? background : red, kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, radius, radius);
  }

 private:
  bool _enabled = true;
  bool _valid = true;
};

QString cssColor(const QColor& color) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alpha());
}

}  // namespace

const QString VarnoTextField::standardClearIcon = QStringLiteral("assets/svg/kit_clear.svg");

VarnoTextField::VarnoTextField(VarnoTextFieldOptions options, QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _controller(_options.controller != nullptr ? _options.controller
                                                 : new TextEditingController()) {
  // The field becomes the parent even of a controller the caller passed in, so the controller is
  // deleted with the field.
  _controller->setParent(this);
  _lastText = _controller->text();
  _hasText = !_lastText.isEmpty();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);

  _frame = new FieldFrame(this);
  _frame->setFixedHeight(_options.height);
  column->addWidget(_frame);
  if (_options.width) setFixedWidth(*_options.width);

  _row = new QHBoxLayout(_frame);
  _row->setContentsMargins(_options.padding);
  _row->setSpacing(0);
  if (_options.prefix != nullptr) _row->addWidget(_options.prefix, 0, Qt::AlignVCenter);

  _input = new QLineEdit(_frame);
  _input->setFrame(false);
  _input->setFont(_options.style.font());
  _input->setPlaceholderText(_options.hint);
  _input->setText(_controller->text());
  QPalette palette = _input->palette();
  palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(kHintColor));
  _input->setPalette(palette);
  _input->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; "
                                       "padding: 0px; color: %1; "
                                       "lineedit-password-character: 8226; }")
                            .arg(cssColor(_options.style.color)));
  _row->addWidget(_input, 1);

  _clear = new ClearButton(_options.clearIcon.value_or(standardClearIcon), _frame);
  _row->addWidget(_clear, 0, Qt::AlignVCenter);

  setSuffix(_options.suffix);
  setObscure(_options.obscure.value_or(false));

  _error = new QLabel(this);
  _error->setFont(varnoFont(kErrorFontSize));
  _error->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(QColor::fromRgba(errorColor))));
  _error->hide();
  column->addWidget(_error);

  connect(_input, &QLineEdit::textEdited, this, &VarnoTextField::onUserEdit);
  connect(_input, &QLineEdit::cursorPositionChanged, this, [this] {
    if (_syncing) return;
    const int cursor = _input->cursorPosition();
    // QLineEdit gives the cursor and both ends of the selection but not the anchor, which is the
    // end where the cursor is not. Dragging from 4 back to 1 leaves the cursor at 1 and gives
    // anchor 4.
    const int anchor = _input->hasSelectedText()
                           ? (_input->selectionStart() == cursor ? _input->selectionEnd()
                                                                 : _input->selectionStart())
                           : cursor;
    // While an edit has not reached the controller yet, the input's positions belong to a
    // different text and are not passed on.
    if (_input->text() == _controller->text()) {
      _controller->setValue({_controller->text(), anchor, cursor});
    }
  });
  connect(_input, &QLineEdit::returnPressed, this, [this] {
    if (_options.onSubmitted) _options.onSubmitted(text());
  });
  connect(_clear, &ClearButton::tapped, this, [this] { _controller->clear(); });
  connect(_controller, &TextEditingController::changed, this, [this] {
    if (_input->text() != _controller->text()) showInInput(_controller->value());
    // A move of the cursor also emits changed(); comparing with _lastText keeps it from being
    // validated and reported. _lastText is set before the call, since onChanged may set the text
    // again and come back here.
    if (_controller->text() != _lastText) {
      _lastText = _controller->text();
      _onTextChanged();
    }
  });

  // Disabling sends an EnabledChange event at once and so runs refresh(), which needs all the
  // widgets above.
  setEnabled(_options.enabled);
  refresh();
  // The parent's text goes in after the first frame, once the variant is fully built, unless
  // the user has typed by then: what was typed is kept.
  QMetaObject::invokeMethod(
      this, [this] { _initializeController(); }, Qt::QueuedConnection);
}

// The controller is a child and is deleted only after this class's members are gone; without the
// disconnect, a change of it in between would run the handler on destroyed members.
VarnoTextField::~VarnoTextField() { disconnect(_controller, nullptr, this, nullptr); }

QList<ValidationRule> VarnoTextField::validationRules() const { return _options.validationRules; }

TextInputFormatters VarnoTextField::inputFormatters() const { return _options.inputFormatters; }

void VarnoTextField::setSuffix(QWidget* suffix) {
  if (_suffix != nullptr) {
    _row->removeWidget(_suffix);
    _suffix->deleteLater();
  }
  _suffix = suffix;
  if (suffix != nullptr) _row->addWidget(suffix, 0, Qt::AlignVCenter);
}

QWidget* VarnoTextField::dividedSuffix(QWidget* control) {
  auto* suffix = new QWidget();
  auto* row = new QHBoxLayout(suffix);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(
      new VarnoDividerLine({.thickness = 1, .margin = QMargins(12, 8, 12, 8), .vertical = true}));
  row->addWidget(control, 0, Qt::AlignVCenter);
  return suffix;
}

void VarnoTextField::setObscure(bool obscure) {
  _input->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

// The list comes from the virtual getter, so a variant's rules are tried before the caller's. The
// first failure ends the search, and its rule is copied for errorText(). A pattern without anchors
// passes when it is found anywhere in the text.
bool VarnoTextField::_validateInput(const QString& text) {
  _failingRule.reset();
  for (const ValidationRule& rule : validationRules()) {
    bool passes = true;
    if (rule.validator) {
      passes = rule.validator(text);
    } else if (rule.regexp) {
      passes = rule.regexp->match(text).hasMatch();
    }
    if (!passes) {
      _failingRule = rule;
      return false;
    }
  }
  return true;
}

std::optional<QString> VarnoTextField::errorText() const {
  if (_valid || !_failingRule) return std::nullopt;
  return _failingRule->message.isEmpty() ? QStringLiteral("输入格式不正确") : _failingRule->message;
}

// Runs from the event loop because validation calls the virtual validationRules(), which in the
// base constructor would not reach the variant. Setting the text that is already there emits
// nothing, so an empty field starts without an error even if a rule forbids empty text.
void VarnoTextField::_initializeController() {
  if (_typedIn) return;
  _controller->setText(_options.text.value_or(QString()));
  _hasText = !_controller->text().isEmpty();
  refresh();
}

void VarnoTextField::updateText(const std::optional<QString>& text) {
  // Compared with the text given last, not with the one shown: after "a" was given and the user
  // made it "ab", a second "a" leaves "ab" in place.
  if (text == _options.text) return;
  _options.text = text;
  // The controller's signal runs _onTextChanged inside setText, so the flag has to be set around
  // that call.
  _suppress = true;
  _controller->setText(text.value_or(QString()));
  _suppress = false;
  _hasText = !_controller->text().isEmpty();
  // Needed when the controller already held this text: it then emits nothing and _onTextChanged
  // does not run.
  _valid = _validateInput(_controller->text());
  refresh();
}

void VarnoTextField::_onTextChanged() {
  const QString current = _controller->text();
  _hasText = !current.isEmpty();
  _valid = _validateInput(current);
  refresh();
  // Comes last, so that the callback finds the validity and the display up to date.
  if (!_suppress && _options.onChanged) _options.onChanged(_valid, current);
}

void VarnoTextField::onUserEdit(const QString& edited) {
  if (_syncing) return;
  _typedIn = true;
  const int cursor = _input->cursorPosition();
  const TextEditingValue formatted =
      applyFormatters(inputFormatters(), _controller->value(), {edited, cursor, cursor});
  // In a digits field "12a" is filtered back to "12"; the controller already holds that and emits
  // nothing, so only this call takes the "a" out of the input.
  showInInput(formatted);  // before the change is reported, so the input shows the kept text
  _controller->setValue(formatted);
}

void VarnoTextField::showInInput(const TextEditingValue& value) {
  _syncing = true;
  if (_input->text() != value.text) _input->setText(value.text);
  if (value.isCollapsed()) {
    _input->setCursorPosition(value.selectionExtent);
  } else {
    // A negative length selects backwards: base 4 and extent 1 give -3 and leave the cursor at 1.
    _input->setSelection(value.selectionBase, value.selectionExtent - value.selectionBase);
  }
  _syncing = false;
}

void VarnoTextField::refresh() {
  static_cast<FieldFrame*>(_frame)->setLook(isEnabled(), _valid);
  _clear->setVisible(_options.clearIcon.has_value() && _hasText && isEnabled());
  const std::optional<QString> error = errorText();
  _error->setText(error.value_or(QString()));
  _error->setVisible(error.has_value());
}

void VarnoTextField::changeEvent(QEvent* event) {
  // This event also arrives when a parent widget is enabled or disabled.
  if (event->type() == QEvent::EnabledChange) refresh();
  QWidget::changeEvent(event);
}

ClearButton::ClearButton(const QString& iconAsset, QWidget* parent)
    : TappableWidget(parent), _iconAsset(iconAsset) {
  setFixedSize(discSize, discSize);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
}

void ClearButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(0xFF999999));
  painter.drawEllipse(QRectF(rect()));
  const QImage icon =
      assets::render(_iconAsset, QSize(iconSize, iconSize), devicePixelRatioF(), QColor(Qt::white));
  // The icon of 11 in the disc of 16 is offset by 2.5 on each side; whole-number division would
  // give 2 and move it off centre.
  painter.drawImage(QPointF((width() - iconSize) / 2.0, (height() - iconSize) / 2.0), icon);
}
