/*
 * Builds the chips for choosing a category on the purchase tab. Each rebuild reads the purchase
 * state and marks the chosen category, and a tap writes the new id back to the notifier, whose
 * change leads to the next rebuild through GoodsList.
 */
#include "screen/purchase/widget/category_list.h"

#include <QHBoxLayout>

#include "commons/widgets/elided_label.h"
#include "provider/device_purchase.h"
#include "provider/provider_container.h"

CategoryItem::CategoryItem(const Categories& category, bool selected, std::function<void()> onTap,
                           QWidget* parent)
    : ChoiceChip(selected, std::move(onTap), parent) {
  const QString name = category.supplierName.value_or(QString());
  const VarnoTextStyle style{
      QColor::fromRgba(selected ? VarnoColors::accent : VarnoColors::textDark), 14, false};
  // The padding of 24 is the two side margins of 12: a name 70 wide gives a chip of 94, while one
  // 110 wide is held to 120 and has 96 left to show in.
  setFixedSize(chipWidth(name, style.font(), 24, 80, 120), 40);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  _label = new ElidedLabel(name, style, Qt::AlignCenter, this);
  row->addWidget(_label);
}

CategoryList::CategoryList(ProviderContainer& container, QWidget* parent)
    : GoodsList(container, QStringLiteral("请选择系统版本"), parent) {
  start();
}

std::vector<QWidget*> CategoryList::buildItems() {
  std::vector<QWidget*> items;
  // An empty list hides the whole section on other tabs.
  if (activeTab() != QStringLiteral("purchase")) return items;
  const DevicePurchaseState& state = container().read<DevicePurchaseNotifier>().state();
  const Categories* chosen = state.category();
  for (const auto& [id, category] : state.categories()) {
    const bool selected = chosen != nullptr && chosen->id == category->id;
    std::function<void()> onTap;
    // A category without an id cannot be chosen: its empty action leaves the chip without a tap
    // handler or hand cursor.
    if (category->id) {
      ProviderContainer* holder = &container();
      const QString categoryId = *category->id;
      onTap = [holder, categoryId] {
        holder->read<DevicePurchaseNotifier>().setCategoryId(categoryId);
      };
    }
    items.push_back(new CategoryItem(*category, selected, std::move(onTap)));
  }
  return items;
}
