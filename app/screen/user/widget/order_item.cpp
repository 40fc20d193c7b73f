/*
 * Turns the raw values of an order into display texts, colours and table cells. The free functions
 * are shared by the two kinds of order row, while OrderItem assembles them into a row of the full
 * list. Cells and columns are matched by position alone, so a row has to list its cells in the
 * order of the column table it is laid out with.
 */
#include "screen/user/widget/order_item.h"

#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

#include "commons/widgets/plain_text.h"
#include "commons/widgets/varno_style.h"
#include "screen/purchase/widget/amount_text.h"

namespace {

constexpr const char* giftColor = "#FF4D1A";

// The detour through an integer drops any fraction and avoids the exponent form that
// QString::number uses for large doubles.
QString plainCount(double value) { return QString::number(static_cast<long long>(value)); }

}  // namespace

// Free phones win: with a positive free number the seconds are not looked at. Otherwise the
// seconds are split up and parts that are zero are left out, so 3600 gives "1小时 /台".
OrderGiftTexts orderGiftTexts(const UserOrderData& order) {
  if (order.activityFreeNumber && order.activityFreeNumber->toDouble() > 0) {
    return {money_text::plain(order.activityFreeNumber) + QStringLiteral("台"),
            QStringLiteral("0")};
  }
  OrderGiftTexts texts{QStringLiteral("0"), QStringLiteral("0")};
  // The negated comparison also catches NaN, which, like zero and negative values, leaves both
  // texts at "0".
  if (!order.activityFreeSeconds || !(order.activityFreeSeconds->toDouble() > 0)) return texts;
  const long long seconds =
      static_cast<long long>(std::trunc(order.activityFreeSeconds->toDouble()));
  // For 90060 seconds, 90060 / 86400 is 1 day, the remaining 3660 hold 1 hour, and 90060 % 3600
  // leaves 60, which is 1 minute. Seconds short of a full minute are dropped.
  const long long days = seconds / 86400;
  const long long hours = seconds % 86400 / 3600;
  const long long minutes = seconds % 3600 / 60;
  QString time;
  if (days >= 1) time += plainCount(double(days)) + QStringLiteral("天");
  if (hours > 0) time += plainCount(double(hours)) + QStringLiteral("小时");
  if (minutes > 0) time += plainCount(double(minutes)) + QStringLiteral("分钟");
  texts.time = time + QStringLiteral(" /台");
  return texts;
}

// Both tables are built once, on first use, and live until the program ends, so the returned
// reference stays valid. Any filter other than 1 gets the columns of the full list.
const std::vector<OrderColumn>& orderColumns(int filter) {
  static const std::vector<OrderColumn> all{
      {QStringLiteral("业务类型"), 0, 80},  {QStringLiteral("订单编号"), 2, 0},
      {QStringLiteral("云手机套餐"), 2, 0}, {QStringLiteral("数量"), 1, 0},
      {QStringLiteral("赠送时长"), 2, 0},   {QStringLiteral("赠送云手机"), 2, 0},
      {QStringLiteral("金额"), 1, 0},       {QStringLiteral("购买时间"), 2, 0},
      {QStringLiteral("交易状态"), 1, 0},
  };
  static const std::vector<OrderColumn> waiting{
      {QStringLiteral("订单编号"), 2, 0},     {QStringLiteral("云手机套餐"), 2, 0},
      {QStringLiteral("数量"), 1, 0},         {QStringLiteral("赠送时长"), 1, 0},
      {QStringLiteral("赠送云手机"), 0, 120}, {QStringLiteral("金额"), 0, 120},
      {QStringLiteral("购买时间"), 2, 0},     {QStringLiteral("支付剩余时间"), 2, 0},
      {QStringLiteral("操作"), 0, 152},
  };
  return filter == 1 ? waiting : all;
}

// Stops at the end of the shorter list; a surplus cell is not put into the layout.
void addOrderCells(QHBoxLayout* row, const std::vector<OrderColumn>& columns,
                   const QList<QWidget*>& cells) {
  for (int i = 0; i < cells.size() && i < int(columns.size()); ++i) {
    const OrderColumn& column = columns[std::size_t(i)];
    QWidget* cell = cells[i];
    if (column.fixedWidth > 0) {
      cell->setFixedWidth(column.fixedWidth);
      row->addWidget(cell);
    } else {
      // The Ignored policy keeps the cell's size hints out of the layout, so a long text cannot
      // widen its column and rows of equal width line up. With the columns of filter 0 in a row of
      // 1120, 80 are fixed and 1040 are split over 13 shares: flex 1 gets 80, flex 2 gets 160.
      cell->setMinimumWidth(0);
      cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      row->addWidget(cell, column.flex);
    }
  }
}

QLabel* orderCell(const QString& text, QWidget* parent, bool bold, const QString& color) {
  QLabel* label = plain_text::label(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(varnoFont(13, bold ? QFont::Bold : QFont::Normal));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(color));
  return label;
}

// The colour follows giftText rather than shown, because the shown text may be padded: "   0"
// would not equal "0".
QLabel* orderGiftCell(const QString& shown, const QString& giftText, QWidget* parent) {
  return orderCell(
      shown, parent, false,
      giftText == QStringLiteral("0") ? QStringLiteral("#000000") : QString::fromLatin1(giftColor));
}

QString orderNumberText(const std::optional<JsonNumber>& number) {
  return number ? money_text::plain(number) : QStringLiteral("--");
}

// Codes without a case of their own, such as 2, fall through to the success text.
OrderStateText orderStateText(const std::optional<JsonNumber>& orderStatus) {
  if (!orderStatus) return {QStringLiteral("--"), QStringLiteral("#999999")};
  if (*orderStatus == JsonNumber(0)) return {QStringLiteral("未支付"), QStringLiteral("#FF2929")};
  if (*orderStatus == JsonNumber(-1))
    return {QStringLiteral("交易取消"), QStringLiteral("#999999")};
  if (*orderStatus == JsonNumber(1)) return {QStringLiteral("已支付"), QStringLiteral("#FF8A00")};
  if (*orderStatus == JsonNumber(4)) return {QStringLiteral("交易超时"), QStringLiteral("#2F7BFF")};
  return {QStringLiteral("交易成功"), QStringLiteral("#19B36B")};
}

OrderItem::OrderItem(const UserOrderData& order, QWidget* parent) : QWidget(parent) {
  setFixedHeight(50);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const bool renewal = order.orderType == QStringLiteral("renewal");
  // The badge needs a holder because addOrderCells sets the first cell to the column's width of
  // 80, which would replace the badge's own 44.
  auto* badgeHolder = new QWidget(this);
  auto* badgeRow = new QHBoxLayout(badgeHolder);
  badgeRow->setContentsMargins(0, 0, 0, 0);
  auto* badge = new QLabel(renewal ? QStringLiteral("续费") : QStringLiteral("新购"), badgeHolder);
  badge->setFont(varnoFont(12));
  badge->setAlignment(Qt::AlignCenter);
  badge->setFixedSize(44, 22);
  badge->setStyleSheet(
      renewal ? QStringLiteral("background: #E6F0FF; color: #2F7BFF; border-radius: 4px;")
              : QStringLiteral("background: #FFF6D9; color: #E09A00; border-radius: 4px;"));
  badgeRow->addWidget(badge, 0, Qt::AlignCenter);
  const OrderGiftTexts gifts = orderGiftTexts(order);
  const OrderStateText state = orderStateText(order.orderStatus);
  _cells = {
      badgeHolder,
      orderCell(order.orderNo.value_or(QStringLiteral("--")), this, true),
      orderCell(order.name.value_or(QStringLiteral("--")), this),
      orderCell(QStringLiteral(" ") + orderNumberText(order.goodsCount) + QStringLiteral("台"),
                this),
      orderGiftCell(gifts.time, gifts.time, this),
      orderGiftCell(gifts.phones, gifts.phones, this),
      orderCell(QStringLiteral("￥") + orderNumberText(order.totalPrice), this),
      orderCell(order.createTime.value_or(QStringLiteral("--")), this),
      orderCell(state.text, this, true, state.color)};
  addOrderCells(row, orderColumns(0), _cells);
}

QStringList OrderItem::cellTexts() const {
  QStringList texts;
  for (QWidget* cell : _cells) {
    // The badge holder is not a label itself, so its text is taken from the label inside it.
    if (auto* label = qobject_cast<QLabel*>(cell)) {
      texts << label->text();
    } else if (auto* badge = cell->findChild<QLabel*>()) {
      texts << badge->text();
    }
  }
  return texts;
}
