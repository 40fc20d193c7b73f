#pragma once

#include <QCoro/QCoroTask>
#include <cstdint>

#include "screen/device/operation/operation_dialog.h"

class ProviderContainer;

// Renames every ticked phone (view-only ones included) as a common prefix followed by a serial
// number from a start number, padded to a number of digits; the server forms the names.
class DeviceBatchRenameConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceBatchRenameConfirmationDialog";

  explicit DeviceBatchRenameConfirmationDialog(ProviderContainer& container,
                                               QWidget* parent = nullptr);

  QCoro::Task<> confirm();

 private:
  ProviderContainer& _container;
  QString _prefix;
  bool _prefixValid = false;
  std::int64_t _startNumber = 1;
  std::int64_t _digits = 1;
  VarnoTextButton* _confirm = nullptr;
};
