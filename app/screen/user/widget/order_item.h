#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "commons/network/model/user_order_response.h"

class QHBoxLayout;
class QLabel;

// The texts of an order's gifts: the free phones ("2台" or "0") and the free rental time per
// phone ("1天1小时1分钟 /台" or "0"). Free phones leave the time at "0".
struct OrderGiftTexts {
  QString phones;
  QString time;
};
OrderGiftTexts orderGiftTexts(const UserOrderData& order);

// One column of the order lists: its header and either a flexible share of the width or a
// fixed width.
struct OrderColumn {
  QString header;
  int flex = 0;
  int fixedWidth = 0;
};
// The columns of the list of all orders (filter 0) and of those awaiting payment (filter 1).
const std::vector<OrderColumn>& orderColumns(int filter);

// Adds the cells to the row with the columns' widths, in order.
void addOrderCells(QHBoxLayout* row, const std::vector<OrderColumn>& columns,
                   const QList<QWidget*>& cells);

// A text cell of an order row, centred.
QLabel* orderCell(const QString& text, QWidget* parent, bool bold = false,
                  const QString& color = QStringLiteral("#333333"));

// A gift cell: `shown` in black when the gift text is "0", else in orange-red.
QLabel* orderGiftCell(const QString& shown, const QString& giftText, QWidget* parent);

// A number as the order rows show it: as received, "--" when missing.
QString orderNumberText(const std::optional<JsonNumber>& number);

// The state of an order as the list of all orders names it, with its colour.
struct OrderStateText {
  QString text;
  QString color;
};
OrderStateText orderStateText(const std::optional<JsonNumber>& orderStatus);

// A row of the list of all orders (50 high): type badge, number, package, phones, gifts,
// price, time and state.
class OrderItem : public QWidget {
  Q_OBJECT

 public:
  explicit OrderItem(const UserOrderData& order, QWidget* parent = nullptr);

  // The texts of the row's cells, in column order.
  QStringList cellTexts() const;

 private:
  QList<QWidget*> _cells;
};
