#pragma once

#include <QCoro/QCoroTask>
#include <optional>

#include "database/device.h"
#include "screen/device/operation/operation_dialog.h"

class ProviderContainer;

// What the consent dialog is opened with: the phone's authType (1 lent out by the user, 2 lent
// to the user), the phone, and 2 as the source when it was opened from the device list.
struct DeviceOperationArgs {
  qint64 authType = 0;
  Device device;
  std::optional<int> source = std::nullopt;
};

// The consent to the authorisation agreement, asked once per account before a shared phone is
// opened; agreeing records the account and opens the phone.
class DeviceOperationConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceOperationConfirmationDialog";

  DeviceOperationConfirmationDialog(ProviderContainer& container, DeviceOperationArgs args,
                                    QWidget* parent = nullptr);

  // The address of the authorisation agreement on the service's mobile web site.
  static QString agreementUrl();
  // The paragraph's text as shown (without the link's markup).
  const QString& text() const { return _text; }
  QCoro::Task<> agree();

 private:
  ProviderContainer& _container;
  DeviceOperationArgs _args;
  QString _text;
};
