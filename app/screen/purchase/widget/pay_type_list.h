#pragma once

#include <QString>

#include "commons/widgets/tappable_widget.h"
#include "provider/device_purchase.h"
#include "screen/purchase/widget/goods_section.h"

class AssetImage;

// One pay type: its icon, 24 high, and its name, in a chip 40 high and 80 to 160 wide.
class PayTypeItem : public ChoiceChip {
  Q_OBJECT

 public:
  PayTypeItem(const PayType& payType, bool selected, std::function<void()> onTap,
              QWidget* parent = nullptr);

  const PayType& payType() const { return _payType; }

 private:
  PayType _payType;
};

// "请选择支付方式": both pay types, the chosen one being the pay type of the active tab's state
// (purchase or renewal; WeChat Pay on any other tab, where taps do nothing). It shows while
// `shownWhen` says so (always without one).
class PayTypeList : public GoodsList {
  Q_OBJECT

 public:
  explicit PayTypeList(ProviderContainer& container, std::function<bool()> shownWhen = {},
                       QWidget* parent = nullptr);

 protected:
  std::vector<QWidget*> buildItems() override;
  bool wanted() const override { return !_shownWhen || _shownWhen(); }

 private:
  std::function<bool()> _shownWhen;
};

// A tappable pay-type tab of the order payment page: a background picture (the selected or
// the unselected one) stretched over the tab, with the pay type's icon, 80 × 20, centred.
class PayTypeTab : public TappableWidget {
  Q_OBJECT

 public:
  PayTypeTab(std::function<void()> onTap, bool selected, const QString& icon,
             QWidget* parent = nullptr);

  bool isSelected() const { return _selected; }
  void setSelected(bool selected);
  QString backgroundAsset() const;
  QString icon() const { return _icon; }

  static constexpr int tabWidth = 129;
  static constexpr int tabHeight = 39;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _selected;
  QString _icon;
};
