#pragma once

#include <QCoro/QCoroTask>

#include "screen/device/operation/operation_dialog.h"

class ProviderContainer;

// Gives the ticked phones that may be operated a handset model picked at random by the server
// among the brands it offers.
class DeviceBatchRandomConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceBatchRandomConfirmationDialog";

  explicit DeviceBatchRandomConfirmationDialog(ProviderContainer& container,
                                               QWidget* parent = nullptr);

  QCoro::Task<> confirm();

 private:
  ProviderContainer& _container;
};
