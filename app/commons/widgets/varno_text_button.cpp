/*
 * Draws a rounded text button and runs its action. The stored options settle size, look and
 * callbacks; static functions turn type, outline, disabled and hover state into colours, which
 * paintEvent() puts together. Activation arrives through the clicked signal and ends in press(),
 * whether it came from the mouse or the keyboard.
 */
#include "commons/widgets/varno_text_button.h"

#include <QFontMetrics>
#include <QPainter>

#include "commons/detached_task.h"
#include "commons/widgets/varno_style.h"

namespace {

constexpr int kDefaultHeight = 40;
constexpr qreal kDefaultRadius = 20;
constexpr int kLabelPadding = 16;
constexpr qreal kVarnoTextButtonFontSize = 14;

QColor rgb(QRgb value) { return QColor::fromRgba(value); }

// Scales the alpha the colour already has, so a translucent colour becomes fainter still.
QColor halfOpaque(QColor color) {
  color.setAlphaF(color.alphaF() * 0.5);
  return color;
}

// The colours of an outlined button of a type, enabled.
struct OutlinedLook {
  QRgb background;
  QRgb border;
  QRgb label;
};

OutlinedLook outlinedLook(ButtonType type) {
  switch (type) {
    case ButtonType::primary:
      return {0xFFF5F3FF, 0xFF5F2FF9, 0xFF5F2FF9};
    case ButtonType::normal:
      return {0xFFFFFFFF, 0xFFE6E6E6, 0xFF333333};
    case ButtonType::danger:
      return {0xFFFFE3E3, 0xFFFF7272, 0xFFFF7272};
  }
  // Reached only with a value outside the enumerators; the zeroed colours are fully transparent.
  return {};
}

// An outlined button's border or label: the type's colour, at half opacity when disabled.
QColor outlinedInk(QRgb color, bool disabled) {
  return disabled ? halfOpaque(rgb(color)) : rgb(color);
}

}  // namespace

VarnoTextButton::VarnoTextButton(const QString& text, VarnoTextButtonOptions options,
                                 QWidget* parent)
    : QAbstractButton(parent), _options(std::move(options)) {
  setText(text);
  setFont(varnoFont(kVarnoTextButtonFontSize));
  setAttribute(Qt::WA_TranslucentBackground);
  // Reads `_options`, because the parameter has been moved from. Without a width the button
  // stretches to its place; the height is fixed either way.
  setSizePolicy(_options.width ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (_options.width) setFixedWidth(*_options.width);
  setFixedHeight(_options.height.value_or(kDefaultHeight));
  // Goes through the setter so that Qt's enabled flag and the cursor match the option from the
  // start.
  setDisabledState(_options.disabled);
  connect(this, &QAbstractButton::clicked, this, [this] { press(); });
}

// Keeps the option, Qt's enabled flag and the cursor in step. Calling setEnabled() directly would
// leave the colours and press() on the old option.
void VarnoTextButton::setDisabledState(bool disabled) {
  _options.disabled = disabled;
  setEnabled(!disabled);
  setCursor(disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
  update();
}

// The plain action wins when both are given, and with neither a tap does nothing. The asynchronous
// one is started detached, so this returns without waiting for its end.
void VarnoTextButton::press() {
  if (_options.disabled) return;
  if (_options.onPressed) {
    _options.onPressed();
  } else if (_options.onPressedAsync) {
    startDetached(_options.onPressedAsync());
  }
}

// Disabled is tested before hovered and wins when both hold. Outlined buttons ignore hovering and
// share one disabled background across the types.
QColor VarnoTextButton::_getBackgroundColor(ButtonType type, bool outlined, bool disabled,
                                            bool hovered) {
  if (outlined) return rgb(disabled ? 0xFFF4F3F8 : outlinedLook(type).background);
  switch (type) {
    case ButtonType::primary:
      return rgb(disabled ? 0xFFAF96FB : hovered ? 0xFF4D27C8 : 0xFF5F2FF9);
    case ButtonType::normal:
      return rgb(disabled ? 0xFF9E9E9E : hovered ? 0xFF212121 : 0xFF333333);
    case ButtonType::danger:
      return rgb(disabled ? 0xFFE57373 : hovered ? 0xFFD32F2F : 0xFFFF2929);
  }
  return {};
}

// A filled button keeps its white label when disabled; only its background shows the state.
QColor VarnoTextButton::_getTextColor(ButtonType type, bool outlined, bool disabled) {
  if (!outlined) return Qt::white;
  return outlinedInk(outlinedLook(type).label, disabled);
}

// An empty result also tells paintEvent() to leave out the pen and the inset.
std::optional<QColor> VarnoTextButton::_getBorder(ButtonType type, bool outlined, bool disabled) {
  if (!outlined) return std::nullopt;
  return outlinedInk(outlinedLook(type).border, disabled);
}

// A label 50 pixels wide asks for 82, with 16 on each side, unless a width is set.
QSize VarnoTextButton::sizeHint() const {
  const int labelWidth = fontMetrics().horizontalAdvance(text()) + 2 * kLabelPadding;
  return {_options.width.value_or(labelWidth), _options.height.value_or(kDefaultHeight)};
}

void VarnoTextButton::paintEvent(QPaintEvent*) {
  const bool disabled = _options.disabled;
  const qreal radius = _options.radius.value_or(kDefaultRadius);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const std::optional<QColor> border = _getBorder(_options.type, _options.outlined, disabled);
  // Half the border's width, 0.3 pixels, comes off each side so that the stroke is not cut at the
  // widget's edge.
  const qreal inset = border ? borderWidth / 2 : 0;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  painter.setBrush(_getBackgroundColor(_options.type, _options.outlined, disabled, _hovered));
  painter.setPen(border ? QPen(*border, borderWidth) : QPen(Qt::NoPen));
  painter.drawRoundedRect(box, radius, radius);
  painter.setFont(font());
  painter.setPen(_getTextColor(_options.type, _options.outlined, disabled));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void VarnoTextButton::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void VarnoTextButton::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}
