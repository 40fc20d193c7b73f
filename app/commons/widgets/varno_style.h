#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>

// The fixed look of the application: its colours and its font.
namespace VarnoColors {
inline constexpr QRgb accent = 0xFF5F2FF9;           // primary buttons, ticked boxes, switches on
inline constexpr QRgb hoverBackground = 0xFFF4F3F8;  // hover and field background
inline constexpr QRgb textDark = 0xFF333333;
inline constexpr QRgb textGrey = 0xFF737689;
inline constexpr QRgb border = 0xFFDEDEDE;
inline constexpr QRgb danger = 0xFFFF2929;
inline constexpr QRgb overlayBackground = 0xCC181C31;  // toasts, notices, loading box
}  // namespace VarnoColors

// The application's font ("NotoSansSC", else Debian's Noto Sans CJK SC) at a pixel size.
QFont varnoFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// A text style as the controls take it: colour, pixel size, bold or not.
struct VarnoTextStyle {
  QColor color;
  qreal fontSize = 14;
  bool bold = false;

  QFont font() const { return varnoFont(fontSize, bold ? QFont::Bold : QFont::Normal); }
};

// Radii of the four corners of a box.
struct CornerRadii {
  qreal topLeft = 0;
  qreal topRight = 0;
  qreal bottomRight = 0;
  qreal bottomLeft = 0;

  static CornerRadii all(qreal radius) { return {radius, radius, radius, radius}; }
};

class QPainter;

// A soft shadow or glow around a rounded box: rings of `color` that fade out over `blur` pixels
// outside `box`, shifted by `offset`. Drawn before the box itself.
void paintSoftShadow(QPainter& painter, const QRectF& box, qreal radius, const QColor& color,
                     int blur, QPointF offset = {});

// The outline of `rect` with its corners rounded by `radii` (each clamped to half the box).
QPainterPath roundedPath(const QRectF& rect, const CornerRadii& radii);
