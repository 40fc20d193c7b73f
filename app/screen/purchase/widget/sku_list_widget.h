#pragma once

#include <QString>

#include "commons/widgets/tappable_widget.h"
#include "screen/purchase/widget/goods_section.h"

struct SkuList;

// Which state a package list serves.
enum class SkuListType { purchase, renew };

// "SkuListType.purchase" or "SkuListType.renew".
QString skuListTypeName(SkuListType type);

// One package card, 120 × 140: the days, the price, the struck-through original price and the
// price per day in a footer; a slogan badge over its top-left corner when it has one.
class SkuItem : public TappableWidget {
  Q_OBJECT

 public:
  SkuItem(const SkuList& sku, bool selected, std::function<void()> onTap,
          QWidget* parent = nullptr);

  bool isSelected() const { return _selected; }
  QString dayText() const { return _days; }
  QString symbolText() const { return _symbol; }
  QString priceText() const { return _price; }
  QString basePriceText() const { return _basePrice; }
  QString perDayText() const { return _perDay; }
  // The badge's slogan, none without a badge.
  std::optional<QString> slogan() const { return _slogan; }

  static constexpr int cardWidth = 120;
  static constexpr int cardHeight = 140;
  static constexpr int badgeOverhang = 10;  // how far the badge stands above the card

  // The price per day of a package: price ÷ whole days; for a package under a day the price
  // of a day at its hourly rate (price × 24 ÷ whole hours), or the price itself under an hour.
  static double perDayPrice(double price, double seconds);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _selected;
  QString _days;
  QString _symbol;
  QString _price;
  QString _basePrice;
  QString _perDay;
  std::optional<QString> _slogan;
};

// "请选择套餐": the packages of the purchase state (type purchase) or of the renewal state
// (type renew); a tap chooses the package in that state.
class SkuListWidget : public GoodsList {
  Q_OBJECT

 public:
  SkuListWidget(ProviderContainer& container, SkuListType type, QWidget* parent = nullptr);

  SkuListType type() const { return _type; }

 protected:
  std::vector<QWidget*> buildItems() override;

 private:
  SkuListType _type;
};
