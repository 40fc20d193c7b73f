#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include "commons/utils/subscription.h"

class AmountText;
class LinearGradientButton;
class NumberWidget;
class PayTypeList;
class ProviderContainer;
class SpuList;

// The purchase tab ("设备购买"): the goods selection lists, the quantity, the amount due and
// "提交订单", which creates the order, asks for its payment string and opens the cashier. It
// reloads the catalogue each time it is created.
class PurchaseDevice : public QWidget {
  Q_OBJECT

 public:
  explicit PurchaseDevice(ProviderContainer& container, QWidget* parent = nullptr);
  ~PurchaseDevice() override;

  SpuList* spuList() const { return _spuList; }
  NumberWidget* stepper() const { return _stepper; }
  AmountText* amount() const { return _amount; }
  PayTypeList* payTypeList() const { return _payTypes; }
  LinearGradientButton* submitButton() const { return _submitButton; }

  // The submit button's action: under the loading overlay "正在生成订单...", the order and its
  // payment string, then the cashier; a failure is a toast.
  QCoro::Task<void> _submit();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  ProviderContainer& _container;
  SpuList* _spuList;
  NumberWidget* _stepper;
  AmountText* _amount;
  PayTypeList* _payTypes;
  LinearGradientButton* _submitButton;
  Subscription _subscription;
};
