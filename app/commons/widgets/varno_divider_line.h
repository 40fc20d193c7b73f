#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>
#include <optional>

class QPainter;

// Draws one straight hairline without anti-aliasing along the top edge (horizontal) or the
// left edge (vertical) of a box, as thick as the box is across.
class LinePainter {
 public:
  LinePainter(bool vertical, QColor color) : _vertical(vertical), _color(color) {}

  void paint(QPainter& painter, const QRectF& box) const;
  // A repaint is needed only when the direction or the colour changed.
  bool shouldRepaint(const LinePainter& old) const {
    return old._vertical != _vertical || old._color != _color;
  }

 private:
  bool _vertical;
  QColor _color;
};

struct VarnoDividerLineOptions {
  qreal thickness = 1;
  std::optional<int> length{};  // none: as long as the parent allows
  QMargins margin{};
  bool vertical = false;
  QColor color = QColor::fromRgba(0xFFF4F3F8);
};

// A horizontal or vertical divider: a box of its length along its direction and its thickness
// across it, inside its margin, with the line drawn by LinePainter.
class VarnoDividerLine : public QWidget {
  Q_OBJECT

 public:
  explicit VarnoDividerLine(VarnoDividerLineOptions options = {}, QWidget* parent = nullptr);

  void setColor(const QColor& color);
  void setVertical(bool vertical);
  // The line's box inside the margin.
  QRect lineBox() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applySize();
  void repaintIfNeeded(const LinePainter& old);

  VarnoDividerLineOptions _options;
};
