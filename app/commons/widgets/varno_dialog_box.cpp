/*
 * Frames a dialog's body in a rounded box with an optional title bar. The constructor takes over
 * the body and adds the close button, sizeHint limits the requested size to the area around the
 * box, and resizeEvent lays out the children. resizeEvent and paintEvent build the same outline
 * from the box's rectangle and the corner radii, so a change to the shape must be made in both.
 * Closing is left to the caller's onClose.
 */
#include "commons/widgets/varno_dialog_box.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace {
constexpr int kCloseInset = 10;  // from the top and from the right
constexpr int kWindowMarginX = 80;
constexpr int kWindowMarginY = 40;
}  // namespace

VarnoDialogBox::VarnoDialogBox(int width, int height, QWidget* child, VarnoDialogBoxOptions options)
    : _width(width), _height(height), _child(child), _options(std::move(options)) {
  setAttribute(Qt::WA_TranslucentBackground);
  // An empty widget stands in for a null body, so resizeEvent can use _child without a check.
  if (_child == nullptr) _child = new QWidget();
  _child->setParent(this);
  // Otherwise _close stays null, which resizeEvent tests before moving it.
  if (hasTitleBar() && _options.showClose) {
    _close = new VarnoCloseButton(_options.closeColor, _options.closeSize, this);
    connect(_close, &VarnoCloseButton::tapped, this, [this] {
      if (_options.onClose) _options.onClose();
    });
  }
}

QSize VarnoDialogBox::sizeHint() const {
  int width = _width;
  int height = _height;
  if (const QWidget* area = placementArea()) {
    // A box asking for 500 in an area 400 wide gets min(500, 320) = 320; in an area 60 wide the
    // inner max gives 0 instead of -20.
    width = std::min(width, std::max(0, area->width() - kWindowMarginX));
    height = std::min(height, std::max(0, area->height() - kWindowMarginY));
  }
  return {std::max(0, width), std::max(0, height)};
}

const QWidget* VarnoDialogBox::placementArea() const {
  // A dialog whose own widget holds the box in a layout takes its size from the box: its
  // size is no bound, only the area that widget is placed in is (the overlay over the window).
  const QWidget* area = parentWidget();
  while (area != nullptr && area->layout() != nullptr) area = area->parentWidget();
  // Null when each ancestor has a layout or there is no parent; sizeHint then keeps the requested
  // size.
  return area;
}

QRect VarnoDialogBox::titleBarRect() const {
  return hasTitleBar() ? QRect(0, 0, width(), _options.titleHeight) : QRect();
}

void VarnoDialogBox::resizeEvent(QResizeEvent*) {
  const int bar = hasTitleBar() ? _options.titleHeight : 0;
  _child->setGeometry(0, bar, width(), std::max(0, height() - bar));
  // The body is clipped to the box's lower corners.
  const QPainterPath outline = roundedPath(QRectF(rect()), _options.borderRadius);
  // A mask is in the child's own coordinates, which start `bar` lower than the box's. With a bar
  // of 40 in a box 300 high, the outline runs from -40 to 260 over a child 260 high, so its upper
  // corners fall in the bar.
  _child->setMask(QRegion(outline.translated(0, -bar).toFillPolygon().toPolygon()));
  if (_close != nullptr) {
    _close->move(width() - kCloseInset - _close->width(), kCloseInset);
    // The button and the body are siblings and may overlap, so the button is put on top.
    _close->raise();
  }
}

void VarnoDialogBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath outline = roundedPath(QRectF(rect()), _options.borderRadius);
  // The clip rounds the upper corners of the title bar, which is filled below as a plain
  // rectangle.
  painter.setClipPath(outline);
  painter.fillPath(outline, _options.background);
  if (!hasTitleBar()) return;
  const QRect bar = titleBarRect();
  painter.fillRect(bar, _options.titleBackground);
  if (_options.title && !_options.title->isEmpty()) {
    const QRect area = bar.marginsRemoved(_options.titlePadding);
    const QFont font = _options.titleStyle.font();
    const QString line =
        QFontMetricsF(font).elidedText(*_options.title, Qt::ElideRight, area.width());
    painter.setFont(font);
    painter.setPen(_options.titleStyle.color);
    painter.drawText(area, int(_options.titleAlignment) | Qt::TextSingleLine, line);
  }
}

VarnoCloseButton::VarnoCloseButton(const QColor& color, int size, QWidget* parent)
    : TappableWidget(parent), _color(color) {
  setFixedSize(size, size);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
}

void VarnoCloseButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A cross with round ends inside the icon's square, as the rounded close glyph.
  const qreal size = width();
  // For a size of 20 the inset is 5: the strokes run between 5 and 15 with a pen 2 wide.
  const qreal inset = size * 0.25;
  painter.setPen(QPen(_color, size * 0.1, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(inset, inset), QPointF(size - inset, size - inset));
  painter.drawLine(QPointF(size - inset, inset), QPointF(inset, size - inset));
}
