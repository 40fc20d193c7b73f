/*
 * Shows a divider line inside a margin. applySize turns the options into fixed sizes and size
 * policies, and paintEvent hands the line's rectangle to a LinePainter. The setters compare a
 * LinePainter of the old look with one of the new and repaint only on a difference. A change of
 * direction also needs applySize, since length and thickness swap axes.
 */
#include "commons/widgets/varno_divider_line.h"

#include <QPainter>
#include <cmath>

void LinePainter::paint(QPainter& painter, const QRectF& box) const {
  // The caller's painter gets its pen and its anti-aliasing setting back at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (_vertical) {
    // The flat cap ends the line at the box's edge; a square or round cap would add half the pen
    // width at both ends.
    painter.setPen(QPen(_color, box.width(), Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(box.topLeft(), box.bottomLeft());
  } else {
    painter.setPen(QPen(_color, box.height(), Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(box.topLeft(), box.topRight());
  }
  painter.restore();
}

VarnoDividerLine::VarnoDividerLine(VarnoDividerLineOptions options, QWidget* parent)
    : QWidget(parent), _options(options) {
  setAttribute(Qt::WA_TranslucentBackground);
  applySize();
}

void VarnoDividerLine::applySize() {
  const QMargins& m = _options.margin;
  // Widget sizes are whole pixels, so a thickness of 0.5 reserves 1.
  const int thickness = int(std::ceil(_options.thickness));
  // Drops the limits of an earlier call. A horizontal line has its height fixed, and without this
  // reset it would keep that height after turning vertical with no length set.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (_options.vertical) {
    // A thickness of 1 with margins of 8 on the left and right gives 17.
    setFixedWidth(thickness + m.left() + m.right());
    if (_options.length) setFixedHeight(*_options.length + m.top() + m.bottom());
    setSizePolicy(QSizePolicy::Fixed,
                  _options.length ? QSizePolicy::Fixed : QSizePolicy::Expanding);
  } else {
    setFixedHeight(thickness + m.top() + m.bottom());
    if (_options.length) setFixedWidth(*_options.length + m.left() + m.right());
    setSizePolicy(_options.length ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                  QSizePolicy::Fixed);
  }
  updateGeometry();
}

void VarnoDividerLine::setColor(const QColor& color) {
  // Taken before the change; afterwards old and new would compare equal and no repaint would
  // follow.
  const LinePainter old(_options.vertical, _options.color);
  _options.color = color;
  repaintIfNeeded(old);
}

void VarnoDividerLine::setVertical(bool vertical) {
  const LinePainter old(_options.vertical, _options.color);
  _options.vertical = vertical;
  applySize();
  repaintIfNeeded(old);
}

void VarnoDividerLine::repaintIfNeeded(const LinePainter& old) {
  if (LinePainter(_options.vertical, _options.color).shouldRepaint(old)) update();
}

QRect VarnoDividerLine::lineBox() const { return rect().marginsRemoved(_options.margin); }

QSize VarnoDividerLine::sizeHint() const {
  const QMargins& m = _options.margin;
  const int thickness = int(std::ceil(_options.thickness));
  // Without a length the hint is just the margins, and the expanding policy lets the line grow.
  const int length = _options.length.value_or(0);
  return _options.vertical ? QSize(thickness + m.left() + m.right(), length + m.top() + m.bottom())
                           : QSize(length + m.left() + m.right(), thickness + m.top() + m.bottom());
}

void VarnoDividerLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect box = lineBox();
  // Uses the exact thickness, not the rounded one of the widget. From here on the local lineBox
  // hides the method of that name.
  QRectF lineBox(box.topLeft(), QSizeF(_options.vertical ? _options.thickness : box.width(),
                                       _options.vertical ? box.height() : _options.thickness));
  LinePainter(_options.vertical, _options.color).paint(painter, lineBox);
}
