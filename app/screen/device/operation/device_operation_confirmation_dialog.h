#pragma once

#include <QCoro/QCoroTask>
#include <optional>

#include "provider/device_dialog_args.h"
#include "screen/device/operation/operation_dialog.h"

class ProviderContainer;

// The consent to the authorisation agreement, asked once per account before a shared phone is
// opened; agreeing records the account, starts opening the phone and closes the dialog.
class DeviceOperationConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceOperationConfirmationDialog";

  DeviceOperationConfirmationDialog(ProviderContainer& container,
                                    DeviceOperationConfirmationArgs args,
                                    QWidget* parent = nullptr);

  // The address of the authorisation agreement on the service's mobile web site.
  static QString agreementUrl();
  // The paragraph's text as shown (without the link's markup).
  const QString& text() const { return _text; }
  QCoro::Task<> agree();

 private:
  ProviderContainer& _container;
  DeviceOperationConfirmationArgs _args;
  QString _text;
  bool _agreed = false;
};
