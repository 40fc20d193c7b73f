#pragma once

#include "screen/purchase/widget/goods_section.h"

class ElidedLabel;
struct Categories;

// One system version: the category's supplier name in a chip 40 high and 80 to 120 wide.
class CategoryItem : public ChoiceChip {
  Q_OBJECT

 public:
  CategoryItem(const Categories& category, bool selected, std::function<void()> onTap,
               QWidget* parent = nullptr);

  ElidedLabel* label() const { return _label; }

 private:
  ElidedLabel* _label;
};

// "请选择系统版本": the categories of the chosen SPU that offer something to buy, shown only
// while the purchase tab is active. A tap chooses the category.
class CategoryList : public GoodsList {
  Q_OBJECT

 public:
  explicit CategoryList(ProviderContainer& container, QWidget* parent = nullptr);

 protected:
  std::vector<QWidget*> buildItems() override;
};
