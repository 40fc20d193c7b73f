#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "commons/network/model/user_order_response.h"

class AmountText;
class PayTypeTab;
class QVBoxLayout;
class QrCodeView;

// "待支付详情": pays an unpaid order of the order list by QR code. It asks for the payment
// string of the order for the chosen pay type (WeChat Pay at first) and shows it as a QR code;
// "支付完成" runs the paid action, the close icon the back action.
class UserOrderQrCodePage : public QWidget {
  Q_OBJECT

 public:
  UserOrderQrCodePage(UserOrderData order, std::function<void()> back, std::function<void()> paid,
                      QWidget* parent = nullptr);

  int payType() const { return _payType; }
  const std::optional<QString>& qrText() const { return _qrText; }
  // The QR code shown: the payment string's, or the greyed placeholder of "Brix".
  QrCodeView* qrCode() const { return _qrCode; }
  bool showsPlaceholder() const { return !_qrText.has_value(); }
  QWidget* placeholder() const { return _placeholder; }
  PayTypeTab* weChatTab() const { return _weChat; }
  PayTypeTab* aliPayTab() const { return _aliPay; }
  AmountText* amount() const { return _amount; }
  QWidget* closeButton() const { return _close; }
  QWidget* paidButton() const { return _paidButton; }

  // Fetches the payment string for the current pay type under "加载中...".
  QCoro::Task<void> _getOrderStr(UserOrderData order);
  // A tap on a pay-type tab: that pay type, then a new payment string.
  void choosePayType(int payType);

 private:
  void showQr();

  UserOrderData _order;
  std::function<void()> _back;
  std::function<void()> _paid;
  int _payType = 1;
  std::optional<QString> _qrText;

  AmountText* _amount;
  PayTypeTab* _weChat;
  PayTypeTab* _aliPay;
  QWidget* _qrBox;
  QVBoxLayout* _qrLayout;
  QrCodeView* _qrCode = nullptr;
  QWidget* _placeholder = nullptr;
  QWidget* _close;
  QWidget* _paidButton;
};
