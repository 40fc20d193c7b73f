/*
 * Paints a check box by hand next to a label placed by a layout. A tap arrives from the base class
 * through onTap, which flips the value, asks for a repaint and calls the callback. The drawing is
 * a static function that depends only on its arguments, so it works without a widget.
 */
#include "commons/widgets/varno_checkbox.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "commons/widgets/varno_style.h"

namespace {
constexpr qreal kRadius = 2;
constexpr qreal kBorder = 1;
}  // namespace

VarnoCheckbox::VarnoCheckbox(bool initialValue, std::function<void(bool)> onChanged, QWidget* label,
                             QWidget* parent)
    : TappableWidget(parent), _value(initialValue), _onChanged(std::move(onChanged)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setMinimumHeight(boxSize);
  auto* row = new QHBoxLayout(this);
  // The left margin of 18 + 4 = 22 keeps the label clear of the box, which is painted and unknown
  // to the layout.
  row->setContentsMargins(boxSize + gap, 0, 0, 0);
  row->setSpacing(0);
  if (label != nullptr) row->addWidget(label, 0, Qt::AlignVCenter);
}

QRect VarnoCheckbox::boxRect() const { return {0, (height() - boxSize) / 2, boxSize, boxSize}; }

void VarnoCheckbox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintBox(painter, QRectF(boxRect()), _value);
}

void VarnoCheckbox::paintBox(QPainter& painter, const QRectF& outer, bool value) {
  // The painter may belong to a caller that goes on drawing, so its pen, brush and hints are
  // restored at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path; moving in by half its width keeps the whole border within
  // `outer`.
  const QRectF box = outer.adjusted(kBorder / 2, kBorder / 2, -kBorder / 2, -kBorder / 2);
  const QColor accent = QColor::fromRgba(VarnoColors::accent);
  painter.setPen(QPen(value ? accent : QColor::fromRgba(VarnoColors::border), kBorder));
  painter.setBrush(value ? accent : QColor(Qt::white));
  painter.drawRoundedRect(box, kRadius, kRadius);
  if (value) {
    // The rounded check mark, drawn in its 17-pixel square centred on the box.
    const QRectF mark(box.center() - QPointF(markSize / 2.0, markSize / 2.0),
                      QSizeF(markSize, markSize));
    const auto at = [&mark](qreal x, qreal y) {
      // The mark's points are given on a grid of 24 units: x = 12 falls 17 * 12 / 24 = 8.5 from
      // the mark's left edge.
      return QPointF(mark.left() + mark.width() * x / 24.0, mark.top() + mark.height() * y / 24.0);
    };
    QPainterPath check;
    check.moveTo(at(5, 12.5));
    check.lineTo(at(9.5, 17));
    check.lineTo(at(19, 7.5));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(
        QPen(Qt::white, markSize * 2.2 / 24.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(check);
  }
  painter.restore();
}

void VarnoCheckbox::onTap() {
  _value = !_value;
  update();
  // Called last, so that value() already gives the new state inside the callback.
  if (_onChanged) _onChanged(_value);
}
