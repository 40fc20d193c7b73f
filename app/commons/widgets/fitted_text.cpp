/*
 * Settles font size and line breaks once, in the constructor; paint only draws the stored lines.
 * The text is broken anew at each size, from the largest down, until it keeps to the line limit.
 * At the last size the surplus is gathered into one elided line.
 */
#include "commons/widgets/fitted_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "commons/widgets/varno_style.h"

namespace {

struct Broken {
  QStringList lines;
  QList<int> starts;  // where each line begins in the text
};

Broken breakLines(const QString& text, const QFont& font, qreal width) {
  Broken result;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width decides where the line breaks, so it is set before the line's start and length are
    // read.
    line.setLineWidth(width);
    result.starts.append(line.textStart());
    result.lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  return result;
}

}  // namespace

FittedText::FittedText(const QString& rawText, qreal maxWidth, const Limits& limits) {
  QString text = rawText;
  // QTextLayout does not break at a plain newline, only at the line separator character.
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  const qreal width = std::max<qreal>(1, maxWidth);
  qreal size = std::max(limits.fontSize, limits.minFontSize);
  for (;; size -= 1) {
    // Tells whether one more step would go below the smallest size. From 14 with a minimum of 12
    // the sizes tried are 14, 13 and 12; with a minimum of 12.5 they end at 13.
    const bool smallest = size - 1 < limits.minFontSize;
    _font = varnoFont(size, limits.weight);
    // Empty text gives no lines, so it fits at the first size and its height is zero.
    Broken broken = text.isEmpty() ? Broken{} : breakLines(text, _font, width);
    if (broken.lines.size() <= limits.maxLines) {
      _lines = broken.lines;
      break;
    }
    if (smallest) {
      _lines = broken.lines.mid(0, limits.maxLines - 1);
      // The last line restarts from the full text, not from its broken piece. With two lines
      // allowed and starts at 0, 10 and 20, the first line is kept and all text from 10 on is
      // elided. The limit must be at least 1, since limit - 1 is the index.
      QString rest = text.mid(broken.starts.at(limits.maxLines - 1));
      rest.replace(QChar::LineSeparator, QLatin1Char(' '));
      _lines.append(QFontMetricsF(_font).elidedText(rest, Qt::ElideRight, width));
      break;
    }
  }
  const QFontMetricsF metrics(_font);
  _lineHeight = metrics.height();
  qreal widest = 0;
  for (const QString& line : _lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  // Rounded up so that the box is not narrower than its text, yet never beyond the allowed width:
  // 91.2 becomes 92.
  _size = QSizeF(std::min(std::ceil(widest), width), _lineHeight * _lines.size());
}

void FittedText::paint(QPainter& painter, const QRectF& rect, const QColor& color,
                       Qt::Alignment alignment) const {
  painter.save();
  painter.setFont(_font);
  painter.setPen(color);
  qreal top = rect.top();
  for (const QString& line : _lines) {
    painter.drawText(QRectF(rect.left(), top, rect.width(), _lineHeight),
                     int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, line);
    top += _lineHeight;
  }
  painter.restore();
}
