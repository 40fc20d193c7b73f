/*
 * Draws one styled line of text, shortened to the current width at paint time. The full text stays
 * stored, so a wider widget shows more of it again. Setters that can change the measured size also
 * tell the layout to ask for the hints anew.
 */
#include "commons/widgets/elided_label.h"

#include <QFontMetrics>
#include <QPainter>

ElidedLabel::ElidedLabel(const QString& text, VarnoTextStyle style, Qt::Alignment alignment,
                         QWidget* parent)
    : QWidget(parent), _text(text), _style(style), _alignment(alignment) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
  if (_text == text) return;
  _text = text;
  updateGeometry();
  update();
}

void ElidedLabel::setStyle(VarnoTextStyle style) {
  _style = style;
  updateGeometry();
  update();
}

void ElidedLabel::setStrikeOut(bool strikeOut) {
  _strikeOut = strikeOut;
  // The strike line changes neither width nor height, so a repaint is enough.
  update();
}

QFont ElidedLabel::font() const {
  QFont font = _style.font();
  font.setStrikeOut(_strikeOut);
  return font;
}

QString ElidedLabel::shownText() const {
  return QFontMetrics(font()).elidedText(_text, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  // Asks for one pixel more than the measured text: 40 becomes 41.
  return {metrics.horizontalAdvance(_text) + 1, metrics.height()};
}

// A minimum width of zero lets a layout squeeze the label below its text, and the ellipsis then
// takes over.
QSize ElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(_style.color);
  painter.drawText(rect(), int(_alignment), shownText());
}
