#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// Text laid out to fit a width in a limited number of lines: its font shrinks one pixel size at
// a time (never below the smallest size) until the text fits, and when even the smallest size
// needs more lines, the last line is cut with an ellipsis. Used by the toast, notice and
// loading boxes.
class FittedText {
 public:
  struct Limits {
    qreal fontSize = 14;     // size tried first
    qreal minFontSize = 12;  // smallest size
    int maxLines = 1;
    QFont::Weight weight = QFont::Normal;
  };

  FittedText() = default;
  FittedText(const QString& text, qreal maxWidth, const Limits& limits);

  qreal fontSize() const { return _font.pixelSize(); }
  const QStringList& lines() const { return _lines; }
  QFont font() const { return _font; }
  // The widest line and the height of all lines.
  QSizeF size() const { return _size; }

  // Draws the lines one under another from the top of `rect`, each aligned horizontally by
  // `alignment`.
  void paint(QPainter& painter, const QRectF& rect, const QColor& color,
             Qt::Alignment alignment = Qt::AlignHCenter) const;

 private:
  QFont _font;
  QStringList _lines;
  QSizeF _size;
  qreal _lineHeight = 0;
};
