#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

#include "commons/network/model/json_number.h"

class QLabel;

namespace money_text {

// The integer part and the decimals of an amount written with exactly two decimals:
// 59.9 gives {"59", ".90"}, 0 gives {"0", ".00"}.
struct Split {
  QString integer;
  QString decimals;
};
Split split(double amount);

// A number as it reads plainly: integers as they are ("30"), whole reals with one decimal
// ("30.0"), other reals in their shortest form ("29.9"); none reads as "0.0".
QString plain(const std::optional<JsonNumber>& number);

}  // namespace money_text

// An amount to pay: an optional prefix (the currency symbol), the integer part large and "."
// with the two decimals small, and an optional suffix (" 元"), all in one colour and weight.
class AmountText : public QWidget {
  Q_OBJECT

 public:
  struct Sizes {
    int prefix = 12;
    int integer = 26;
    int decimals = 12;
    int suffix = 12;
  };

  AmountText(QString prefix, double amount, QString suffix, Sizes sizes,
             QColor color = QColor(0xFFFF2929), QWidget* parent = nullptr);

  void setAmount(QString prefix, double amount);
  // What is shown, as one text: prefix, integer part, decimals, suffix.
  QString text() const;
  QString integerPart() const;
  QString decimalPart() const;
  QString prefix() const;

 private:
  QLabel* _prefix;
  QLabel* _integer;
  QLabel* _decimals;
  QLabel* _suffix;
};
