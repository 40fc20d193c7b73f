/*
 * Paints a track and thumb beside an optional label and passes taps to a callback. The value
 * changes only through setValue(), so a caller that ignores the report from onTap() leaves the
 * switch as it was. Hovering affects the background alone.
 */
#include "commons/widgets/varno_switch.h"

#include <QHBoxLayout>
#include <QPainter>

#include "commons/widgets/varno_style.h"

namespace {
constexpr qreal kHoverRadius = 3;
constexpr int kThumbMargin = 1;
}  // namespace

VarnoSwitch::VarnoSwitch(bool value, std::function<void(bool)> onChanged, QWidget* label,
                         QWidget* parent)
    : TappableWidget(parent), _value(value), _onChanged(std::move(onChanged)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setMinimumHeight(trackHeight + 2 * paddingY);
  auto* row = new QHBoxLayout(this);
  // The track is painted, not laid out, so the left margin reserves its place: 8 + 32 + 4 puts the
  // label at 44.
  row->setContentsMargins(paddingX + trackWidth + gap, paddingY, paddingX, paddingY);
  row->setSpacing(0);
  if (label != nullptr) row->addWidget(label, 0, Qt::AlignVCenter);
}

void VarnoSwitch::setValue(bool value) {
  // Setting the same value costs no repaint, and setValue() does not call the callback, so it can
  // be used from inside it.
  if (value == _value) return;
  _value = value;
  update();
}

// Centred on the current height, since a tall label can make the widget higher than its minimum of
// 28.
QRect VarnoSwitch::trackRect() const {
  return {paddingX, (height() - trackHeight) / 2, trackWidth, trackHeight};
}

void VarnoSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  if (_hovered) {
    painter.setBrush(QColor::fromRgba(VarnoColors::hoverBackground));
    painter.drawRoundedRect(rect(), kHoverRadius, kHoverRadius);
  }
  // As a QRectF, right() is left plus width, whereas QRect::right() is one less. With the track
  // from 8 to 40, the thumb starts at 9 when off and at 25 when on.
  const QRectF track = trackRect();
  painter.setBrush(QColor::fromRgba(_value ? VarnoColors::accent : VarnoColors::border));
  painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
  const qreal thumbLeft =
      _value ? track.right() - kThumbMargin - thumbSize : track.left() + kThumbMargin;
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(thumbLeft, track.top() + kThumbMargin, thumbSize, thumbSize));
}

void VarnoSwitch::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QWidget::enterEvent(event);
}

void VarnoSwitch::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QWidget::leaveEvent(event);
}

void VarnoSwitch::onTap() {
  // Without a callback a tap does nothing.
  if (_onChanged) _onChanged(!_value);
}
