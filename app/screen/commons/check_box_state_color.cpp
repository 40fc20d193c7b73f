/*
 * Draws a check box with its label and chooses the fill from the current interaction states. The
 * mouse handlers keep the hover and press flags, states() joins them with the focus and the value,
 * and paintEvent passes the result to the overlay's resolve. A tap never changes the value here:
 * it reports the opposite one, and the tick moves only when the owner calls setValue.
 */
#include "screen/commons/check_box_state_color.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "commons/widgets/varno_style.h"

namespace {
constexpr int kGap = 6;
constexpr qreal kRadius = 3;
constexpr qreal kBorder = 0.6;
}  // namespace

std::optional<QColor> CheckBoxDefaultOverlay::resolve(CheckBoxStates states) const {
  // Tested first, so hover and focus win over pressed and selected: a ticked box in an opaque
  // colour drops to an alpha of 0.8 under the mouse, even while pressed.
  if (states & (CheckBoxState::hovered | CheckBoxState::focused)) {
    QColor faded = _color;
    faded.setAlphaF(_color.alphaF() * 0.8f);
    return faded;
  }
  if (states & (CheckBoxState::pressed | CheckBoxState::selected)) return _color;
  return std::nullopt;
}

ThemedCheckBox::ThemedCheckBox(const QString& label, bool value,
                               std::function<void(bool)> onChanged, CheckBoxDefaultOverlay fill,
                               QWidget* parent)
    : TappableWidget(parent),
      _label(label),
      _value(value),
      _onChanged(std::move(onChanged)),
      _fill(fill) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setFont(varnoFont(14));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Does not call _onChanged, so an owner can set the value from its own change listener without
// starting a loop.
void ThemedCheckBox::setValue(bool value) {
  if (_value == value) return;
  _value = value;
  update();
}

CheckBoxStates ThemedCheckBox::states() const {
  CheckBoxStates states;
  if (_hovered) states |= CheckBoxState::hovered;
  if (hasFocus()) states |= CheckBoxState::focused;
  if (_pressed) states |= CheckBoxState::pressed;
  if (_value) states |= CheckBoxState::selected;
  return states;
}

QSize ThemedCheckBox::sizeHint() const {
  const QFontMetrics metrics(font());
  // The size policy is fixed, so a layout keeps to this size: a label 50 pixels wide gives 16 + 6
  // + 50 = 72.
  return {boxSize + kGap + metrics.horizontalAdvance(_label), std::max(boxSize, metrics.height())};
}

void ThemedCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Inset by half the border, as the pen is centred on the outline: the box starts at 0.3 and is
  // 15.4 wide, so its stroke covers exactly 0 to 16.
  const QRectF box(kBorder / 2, (height() - boxSize) / 2.0 + kBorder / 2, boxSize - kBorder,
                   boxSize - kBorder);
  if (_value) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(_fill.resolve(states()).value_or(QColor::fromRgba(VarnoColors::accent)));
  } else {
    painter.setPen(QPen(QColor::fromRgba(VarnoColors::border), kBorder));
    painter.setBrush(Qt::white);
  }
  painter.drawRoundedRect(box, kRadius, kRadius);
  if (_value) {
    // The tick's points are fractions of the box, so it scales with boxSize.
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
    tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
  }
  painter.setPen(QColor::fromRgba(VarnoColors::textDark));
  painter.drawText(QRect(boxSize + kGap, 0, width() - boxSize - kGap, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, _label);
}

void ThemedCheckBox::onTap() {
  if (_onChanged) _onChanged(!_value);
}

void ThemedCheckBox::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  TappableWidget::enterEvent(event);
}

void ThemedCheckBox::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  TappableWidget::leaveEvent(event);
}

void ThemedCheckBox::mousePressEvent(QMouseEvent* event) {
  _pressed = true;
  update();
  TappableWidget::mousePressEvent(event);
}

void ThemedCheckBox::mouseReleaseEvent(QMouseEvent* event) {
  // Cleared before the base class handles the release, so whatever that sets off finds the box no
  // longer pressed.
  _pressed = false;
  update();
  TappableWidget::mouseReleaseEvent(event);
}
