/*
 * Swaps the content of an existing layout and builds plain left-aligned rows of widgets.
 */
#include "commons/widgets/layout_content.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QWidget>

void replaceLayoutContent(QLayout* layout, QWidget* content) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      old->hide();
      old->deleteLater();
    }
    // takeAt gives up the item, and deleting it does not delete the widget it wraps.
    delete item;
  }
  if (content != nullptr) layout->addWidget(content);
}

QWidget* rowOf(std::initializer_list<QWidget*> items, int spacing) {
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* item : items) {
    if (item != nullptr) layout->addWidget(item);
  }
  // The stretch takes the spare width, so the items stay together at the left.
  layout->addStretch();
  return holder;
}
