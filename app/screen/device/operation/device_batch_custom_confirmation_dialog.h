#pragma once

#include <QCoro/QCoroTask>
#include <vector>

#include "commons/network/model/device_brand_response.h"
#include "commons/utils/subscription.h"
#include "provider/device_dialog_args.h"
#include "screen/device/operation/operation_dialog.h"

class ProviderContainer;
class QVBoxLayout;

// What the custom model change is opened with: the server's brand list and the pod ids of the
// phones to change (the control panel's menus pass the same record).
using DeviceBatchCustomArgs = DeviceBrandDialogArgs;

// Changes the phones to one model that the user picks from the brand list: one brand row
// expanded at a time with its models as radio buttons. The chosen model is the device
// manager's `selectedBrandInfo`, which this dialog follows and clears whenever it closes.
class DeviceBatchCustomConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceBatchCustomConfirmationDialog";

  DeviceBatchCustomConfirmationDialog(ProviderContainer& container, DeviceBatchCustomArgs args,
                                      QWidget* parent = nullptr);

  int expandedIndex() const { return _expanded; }
  int modelIndex() const { return _modelIndex; }
  // Taps on a brand row's arrow and on a model's radio button of the expanded row.
  void toggleBrand(int index);
  void chooseModel(int index);
  void cancel();
  QCoro::Task<> confirm();

 private:
  const std::vector<DeviceBrandData>& brands() const;
  void rebuild();

  ProviderContainer& _container;
  DeviceBatchCustomArgs _args;
  int _expanded = -1;
  int _modelIndex = -1;
  QVBoxLayout* _rows = nullptr;
  VarnoTextButton* _confirm = nullptr;
  Subscription _watch;
};
