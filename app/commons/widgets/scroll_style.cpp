/*
 * Gives scroll areas a flat look through one style sheet, whose scroll bar part can also be used
 * alone by other widgets.
 */
#include "commons/widgets/scroll_style.h"

#include <QScrollArea>

QString thinScrollBarsStyleSheet() {
  return QStringLiteral(
      "QScrollBar:vertical { width: 6px; background: transparent; margin: 2px 0px; }"
      "QScrollBar:horizontal { height: 6px; background: transparent; margin: 0px 2px; }"
      "QScrollBar::handle { background: #C8C8C8; border-radius: 3px; }"
      "QScrollBar::handle:vertical { min-height: 20px; }"
      "QScrollBar::handle:horizontal { min-width: 20px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
}

void styleThinScrollArea(QScrollArea* area) {
  area->setFrameShape(QFrame::NoFrame);
  // The viewport is a separate widget that covers the area's inside, so both must stop filling for
  // the panel behind to show through.
  area->viewport()->setAutoFillBackground(false);
  area->setAutoFillBackground(false);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // This replaces any style sheet set on the area before, so both parts go in together.
  area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }") +
                      thinScrollBarsStyleSheet());
}
