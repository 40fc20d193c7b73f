#pragma once

#include "database/device.h"
#include "screen/device/operation/operation_dialog.h"

class ProviderContainer;

// Shown instead of the control window for a phone past its expiry: a lent-in phone can only be
// acknowledged, an own phone leads to the purchase page.
class DeviceOverExpireConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceOverExpireConfirmationDialog";

  DeviceOverExpireConfirmationDialog(ProviderContainer& container, Device device,
                                     QWidget* parent = nullptr);

  // "去购买": the home frame's and the purchase screen's page "purchase", then closes.
  void goPurchase();

 private:
  ProviderContainer& _container;
};
