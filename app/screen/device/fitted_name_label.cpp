/*
 * Shows a single line of text fitted to whatever width the widget has at the moment. The fit is
 * not cached: painting, shownText and the size hint each compute it afresh from the stored text,
 * so a resize needs no bookkeeping.
 */
#include "screen/device/fitted_name_label.h"

#include <QPainter>

#include "commons/widgets/fitted_text.h"
#include "commons/widgets/plain_text.h"

namespace {
FittedText fitted(const QString& text, int width) {
  return FittedText(text, width, {.fontSize = 14, .minFontSize = 12, .maxLines = 1});
}
}  // namespace

FittedNameLabel::FittedNameLabel(const QString& text, QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setText(text);
}

void FittedNameLabel::setText(const QString& text) {
  _text = text;
  setToolTip(plain_text::toolTip(text));
  // The size hint depends on the text, so the enclosing layout has to be told to ask for it again.
  updateGeometry();
  update();
}

QString FittedNameLabel::shownText() const { return fitted(_text, width()).lines().join(""); }

void FittedNameLabel::setColor(QColor color) {
  _color = color;
  update();
}

QSize FittedNameLabel::sizeHint() const {
  // Fitting against 10000 pixels leaves an ordinary name at its full size of 14, so the hint asks
  // for the unshrunk width.
  const QSizeF size = fitted(_text, 10000).size();
  return {qCeil(size.width()), qMax(20, qCeil(size.height()))};
}

void FittedNameLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const FittedText text = fitted(_text, width());
  const qreal top = (height() - text.size().height()) / 2;
  text.paint(painter, QRectF(0, top, width(), text.size().height()), _color, Qt::AlignLeft);
}
