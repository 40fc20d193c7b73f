/*
 * Draws a notice bubble behind a child widget. The constructor fixes the height and reserves room
 * around the child through layout margins; each paint event then builds the outline afresh from
 * the current size, so a change of width needs no stored geometry.
 */
#include "commons/widgets/varno_bubble_container.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
// With the default style this equals the arrow's height of 6 plus the padding of 8; it is fixed
// and follows neither when they change.
constexpr int kArrowSidePadding = 14;
}  // namespace

QPainterPath BubblePainter::outline(QSizeF size) const {
  const qreal w = size.width();
  const qreal h = size.height();
  const qreal r = _style.radius;
  const qreal a = _style.arrowWidth;
  const qreal ah = _style.arrowHeight;
  const qreal o = _style.arrowOffset;
  QPainterPath path;
  path.moveTo(0, ah + r);
  path.quadTo(0, ah, r, ah);
  // The arrow on the top edge.
  path.lineTo(r + o, ah);
  // With the defaults (radius 6, offset 20, width 16) the arrow's base runs from x = 26 to 42 at y
  // = 6 and its tip is at (34, 0).
  path.lineTo(r + o + a / 2, 0);
  path.lineTo(r + o + a, ah);
  path.lineTo(w - r, ah);
  path.quadTo(w, ah, w, ah + r);
  path.lineTo(w, h - r);
  path.quadTo(w, h, w - r, h);
  path.lineTo(r, h);
  path.quadTo(0, h, 0, h - r);
  path.closeSubpath();
  return path;
}

void BubblePainter::paint(QPainter& painter, QSizeF size) const {
  const QPainterPath path = outline(size);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, _style.fillColor);
  painter.strokePath(path, QPen(_style.borderColor, _style.borderWidth));
  painter.restore();
}

VarnoBubbleContainer::VarnoBubbleContainer(QWidget* child, VarnoBubbleContainerOptions options,
                                           QWidget* parent)
    : QWidget(parent), _child(child), _options(options) {
  setAttribute(Qt::WA_TranslucentBackground);
  // The options' height covers the bubble with its arrow but not the margin: by default the widget
  // is 70 + 4 + 0 = 74 high.
  setFixedHeight(_options.height + _options.margin.top() + _options.margin.bottom());
  auto* layout = new QHBoxLayout(this);
  const int p = _options.padding;
  const QMargins m = _options.margin;
  // topLeft: the arrow side is the top.
  layout->setContentsMargins(m.left() + p, m.top() + kArrowSidePadding, m.right() + p,
                             m.bottom() + p);
  if (_child != nullptr) layout->addWidget(_child, 1, _options.childAlignment);
}

QRect VarnoBubbleContainer::bubbleRect() const { return rect().marginsRemoved(_options.margin); }

void VarnoBubbleContainer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = bubbleRect();
  // The outline starts at (0, 0), so the origin moves to the bubble's corner inside the margin.
  painter.translate(area.topLeft());
  BubblePainter(_options.style).paint(painter, area.size());
}
