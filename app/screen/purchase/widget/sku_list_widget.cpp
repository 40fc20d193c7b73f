/*
 * Turns packages into painted cards, for buying or for renewing. SkuListWidget::buildItems reads
 * the packages and the chosen one from the notifier that its type selects and makes one SkuItem
 * for each. The item formats its texts once, in its constructor, so that painting only measures
 * and places strings. A tap goes the other way: it writes the card's index to the same notifier,
 * and the card never changes its own selected flag.
 */
#include "screen/purchase/widget/sku_list_widget.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "commons/widgets/varno_style.h"
#include "provider/device_purchase.h"
#include "provider/device_renew.h"
#include "provider/provider_container.h"
#include "screen/purchase/widget/amount_text.h"

namespace {

constexpr int footerHeight = 28;
constexpr int badgeMaxWidth = 112;
constexpr int badgeHeight = 20;

}  // namespace

QString skuListTypeName(SkuListType type) {
  return type == SkuListType::purchase ? QStringLiteral("SkuListType.purchase")
                                       : QStringLiteral("SkuListType.renew");
}

double SkuItem::perDayPrice(double price, double seconds) {
  // Part days are dropped: 129600 seconds (36 hours) count as 1 day, so a price of 36 stays 36 per
  // day and does not become 24.
  const auto days = static_cast<long long>(std::trunc(seconds / 86400));
  if (days != 0) return price / double(days);
  // Reached only with zero whole days. 43200 seconds at a price of 5 are 12 hours, which gives 5 ×
  // 24 ÷ 12 = 10. Under an hour the count is 0, and the guard keeps it out of the division.
  const auto hours = static_cast<long long>(std::trunc(seconds / 3600));
  return hours > 0 ? price * 24 / double(hours) : price;
}

SkuItem::SkuItem(const SkuList& sku, bool selected, std::function<void()> onTap, QWidget* parent)
    : TappableWidget(parent), _selected(selected) {
  setCursor(Qt::PointingHandCursor);
  if (onTap) connect(this, &TappableWidget::tapped, this, std::move(onTap));
  // The widget is taller than the card (120 × 150) because Qt clips painting to the widget, and
  // the badge begins above the card.
  setFixedSize(cardWidth, cardHeight + badgeOverhang);
  // A missing duration or price counts as 0, so such a package still gets a card, reading "0天" or
  // "≈0.00/天".
  const double seconds = sku.seconds ? sku.seconds->toDouble() : 0.0;
  const double price = sku.lowPrice ? sku.lowPrice->toDouble() : 0.0;
  _days =
      QString::number(static_cast<long long>(std::trunc(seconds / 86400))) + QStringLiteral("天");
  _symbol = goods_choice::currencySymbol(&sku);
  _price = money_text::plain(sku.lowPrice);
  _basePrice = QStringLiteral("原价") +
               QString::number(sku.basePrice ? sku.basePrice->toDouble() : 0.0, 'f', 1);
  _perDay = QStringLiteral("≈") + QString::number(perDayPrice(price, seconds), 'f', 2) +
            QStringLiteral("/天");
  // A slogan of nothing but blanks leaves _slogan unset, and paintEvent then draws no badge.
  if (sku.slogan && !sku.slogan->trimmed().isEmpty()) _slogan = *sku.slogan;
}

void SkuItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The inset of 1 leaves room for the outer half of the 2 wide pen of a selected card; without it
  // the outline would be cut at the widget's edge.
  const QRectF card(1, badgeOverhang + 1, cardWidth - 2, cardHeight - 2);
  const QColor accent = QColor::fromRgba(VarnoColors::accent);
  painter.setPen(
      QPen(_selected ? accent : QColor::fromRgba(VarnoColors::border), _selected ? 2 : 1));
  painter.setBrush(_selected ? QColor::fromRgba(goods_look::selectedFill) : QColor(Qt::white));
  painter.drawRoundedRect(card, 8, 8);

  const QRectF footer(card.left(), card.bottom() - footerHeight, card.width(), footerHeight);
  if (_selected) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawPath(roundedPath(footer, {0, 0, 8, 8}));
  } else {
    painter.setPen(QPen(QColor::fromRgba(VarnoColors::border), 1));
    painter.drawLine(footer.topLeft(), footer.topRight());
  }

  painter.setPen(QColor::fromRgba(VarnoColors::textDark));
  painter.setFont(varnoFont(14, QFont::Bold));
  painter.drawText(QRectF(card.left(), card.top() + 14, card.width(), 20), Qt::AlignCenter, _days);

  // The price line: the symbol small, the price large, centred together.
  const QFont symbolFont = varnoFont(16, QFont::Bold);
  const QFont priceFont = varnoFont(24, QFont::Bold);
  const QString symbol = _symbol;
  const qreal symbolWidth =
      symbol.isEmpty() ? 0 : QFontMetricsF(symbolFont).horizontalAdvance(symbol);
  const qreal priceWidth = QFontMetricsF(priceFont).horizontalAdvance(_price);
  const qreal baseline = card.top() + 70;
  // Symbol and price are centred as one block: with widths 10 and 50 around the centre at 60 the
  // symbol starts at 30 and the price at 40. Drawing at a point puts both on one baseline despite
  // their different sizes.
  qreal x = card.center().x() - (symbolWidth + priceWidth) / 2;
  painter.setPen(QColor::fromRgba(VarnoColors::danger));
  if (!symbol.isEmpty()) {
    painter.setFont(symbolFont);
    painter.drawText(QPointF(x, baseline), symbol);
    x += symbolWidth;
  }
  painter.setFont(priceFont);
  painter.drawText(QPointF(x, baseline), _price);

  QFont struck = varnoFont(11);
  struck.setStrikeOut(true);
  painter.setFont(struck);
  painter.setPen(QColor::fromRgba(goods_look::textGrey));
  painter.drawText(QRectF(card.left(), card.top() + 78, card.width(), 16), Qt::AlignCenter,
                   _basePrice);

  painter.setFont(varnoFont(12));
  painter.setPen(_selected ? QColor(Qt::white) : QColor::fromRgba(VarnoColors::textDark));
  painter.drawText(footer, Qt::AlignCenter, _perDay);

  if (_slogan) {
    const QFont badgeFont = varnoFont(12);
    const QFontMetrics metrics(badgeFont);
    // The text gets 8 on either side, up to the maximum: a slogan 60 wide makes a badge of 76, one
    // 150 wide makes 112 and is elided to 96.
    const int badgeWidth = std::min(badgeMaxWidth, metrics.horizontalAdvance(*_slogan) + 16);
    const QRectF badge(0, 0, badgeWidth, badgeHeight);
    QLinearGradient fill(badge.topLeft(), badge.topRight());
    fill.setColorAt(0, accent);
    fill.setColorAt(1, QColor(0xFFAD59FF));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(roundedPath(badge, {8, 8, 8, 0}));
    painter.setFont(badgeFont);
    painter.setPen(Qt::white);
    painter.drawText(badge.adjusted(8, 0, -8, 0), Qt::AlignCenter,
                     metrics.elidedText(*_slogan, Qt::ElideRight, badgeWidth - 16));
  }
}

SkuListWidget::SkuListWidget(ProviderContainer& container, SkuListType type, QWidget* parent)
    : GoodsList(container, QStringLiteral("请选择套餐"), parent), _type(type) {
  // _type is set by now, which buildItems depends on. A virtual call made from the base
  // constructor would not reach this class's buildItems.
  start();
}

// The cards are created without a parent, so the receiver of the vector has to take ownership of
// them.
std::vector<QWidget*> SkuListWidget::buildItems() {
  std::vector<QWidget*> items;
  std::vector<const SkuList*> skus;
  const SkuList* chosen = nullptr;
  if (_type == SkuListType::purchase) {
    const DevicePurchaseState& state = container().read<DevicePurchaseNotifier>().state();
    skus = state.skus();
    chosen = state.sku();
  } else {
    const DeviceRenewState& state = container().read<DeviceRenewNotifier>().state();
    skus = state.skus();
    chosen = state.sku();
  }
  // The tap callback holds the container and plain values, not this list, so it does not depend on
  // the list staying alive; the container must outlive the cards.
  ProviderContainer* holder = &container();
  const SkuListType type = _type;
  for (int i = 0; i < int(skus.size()); ++i) {
    // Cards are matched by id, not by position or address. With nothing chosen, no card is
    // selected.
    const bool selected = chosen != nullptr && chosen->id == skus[std::size_t(i)]->id;
    items.push_back(new SkuItem(*skus[std::size_t(i)], selected, [holder, type, i] {
      if (type == SkuListType::purchase) {
        holder->read<DevicePurchaseNotifier>().setSkuIndex(i);
      } else {
        holder->read<DeviceRenewNotifier>().setSkuIndex(i);
      }
    }));
  }
  return items;
}
