#pragma once

#include <QString>
#include <QWidget>

class AmountText;

// The bar under the purchase and renewal cards, 68 high with rounded ends: a label and its
// value (the quantity stepper, or the number of phones chosen), a flexible gap, "应付金额："
// with the amount, a gap of 36 and the submit button.
class PurchaseBottomBar : public QWidget {
  Q_OBJECT

 public:
  PurchaseBottomBar(const QString& label, QWidget* value, AmountText* amount, QWidget* button,
                    QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
