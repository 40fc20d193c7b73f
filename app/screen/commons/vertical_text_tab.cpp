/*
 * Stacks one fixed-height entry per label and turns an entry's tap into its index for the
 * callback. The entries drop taps while they are selected, so the list needs no check of its own;
 * it relies on setSelectedIndex to keep their flags in step with the stored index.
 */
#include "screen/commons/vertical_text_tab.h"

#include <QVBoxLayout>

#include "commons/widgets/varno_style.h"

VerticalTextTabItem::VerticalTextTabItem(const QString& label, bool selected, int height,
                                         qreal radius, std::function<void()> onTap, QWidget* parent)
    : TabItem(label, selected,
              {.radius = radius,
               .idleFill = QColor::fromRgba(VarnoColors::hoverBackground),
               .tapWhenSelected = false},
              std::move(onTap), parent) {
  setFixedHeight(height);
}

VerticalTextTab::VerticalTextTab(const QStringList& labels, int selectedIndex,
                                 std::function<void(int)> onTap, int itemHeight, qreal radius,
                                 QWidget* parent)
    : QWidget(parent), _selected(selectedIndex) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  for (int i = 0; i < labels.size(); ++i) {
    // Created without a parent; adding it to the column, which is this widget's layout, makes this
    // widget its owner.
    auto* item =
        new VerticalTextTabItem(labels[i], i == selectedIndex, itemHeight, radius, [onTap, i] {
          if (onTap) onTap(i);
        });
    column->addWidget(item);
    _items << item;
  }
  // Keeps the entries at the top when the list is higher than they need.
  column->addStretch(1);
}

void VerticalTextTab::setSelectedIndex(int index) {
  _selected = index;
  for (int i = 0; i < _items.size(); ++i) _items[i]->setSelected(i == index);
}
