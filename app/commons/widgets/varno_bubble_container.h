#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

// Where the bubble's pointer arrow stands: the application uses the top edge near the left end.
enum class BubbleArrowPosition { topLeft };

// Paints the bubble: one closed outline with rounded corners and the arrow, filled and then
// stroked, both anti-aliased.
class BubblePainter {
 public:
  struct Style {
    QColor borderColor;
    QColor fillColor;
    qreal borderWidth = 1;
    qreal radius = 6;
    qreal arrowWidth = 16;
    qreal arrowHeight = 6;
    BubbleArrowPosition arrowPosition = BubbleArrowPosition::topLeft;
    qreal arrowOffset = 20;
  };

  explicit BubblePainter(Style style) : _style(style) {}

  // The outline for a painted area of `size`, clockwise from the top-left corner.
  QPainterPath outline(QSizeF size) const;
  void paint(QPainter& painter, QSizeF size) const;

 private:
  Style _style;
};

struct VarnoBubbleContainerOptions {
  int height = 70;
  BubblePainter::Style style{QColor::fromRgba(0xFFFFC770), QColor::fromRgba(0xFFFFF6E1)};
  QMargins margin{0, 4, 0, 0};
  int padding = 8;
  Qt::Alignment childAlignment = Qt::AlignCenter;
};

// A notice bubble: its child inside a padding (14 on the side with the arrow, else 8) over the
// painted bubble, within a box of the given height.
class VarnoBubbleContainer : public QWidget {
  Q_OBJECT

 public:
  VarnoBubbleContainer(QWidget* child, VarnoBubbleContainerOptions options = {},
                       QWidget* parent = nullptr);

  // The painted area, inside the margin.
  QRect bubbleRect() const;
  QWidget* child() const { return _child; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* _child;
  VarnoBubbleContainerOptions _options;
};
