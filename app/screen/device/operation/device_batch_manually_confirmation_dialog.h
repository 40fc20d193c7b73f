#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <cstdint>

#include "commons/network/model/json_reader.h"
#include "screen/device/operation/operation_dialog.h"

class ProviderContainer;
class VarnoCircleCheckbox;
class NormalVarnoTextField;
class NumericVarnoTextField;

// Sets the handset model of the ticked phones that may be operated: a vendor from the server's
// list, and the model name typed by hand or made at random by the server (the same for all
// phones or a different one each) with a given number of characters.
class DeviceBatchManuallyConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceBatchManuallyConfirmationDialog";

  // `vendors`: a list of {"id": decimal text, "brandName"}.
  DeviceBatchManuallyConfirmationDialog(ProviderContainer& container, Json vendors,
                                        QWidget* parent = nullptr);

  // A vendor's id as the server takes it: its decimal text read as an integer, else 0.
  static std::int64_t vendorId(const Json& vendor);

  std::int64_t selectedModel() const { return _selectedModel; }
  bool manualMode() const { return _manual; }
  bool sameModel() const { return _sameModel; }
  void selectVendor(std::int64_t id);
  void setManualMode(bool manual);
  void setSameModel(bool same);
  QCoro::Task<> confirm();

 private:
  void refresh();

  ProviderContainer& _container;
  Json _vendors;
  bool _manual = true;
  bool _sameModel = false;
  QString _model;
  std::int64_t _modelLength = 1;
  std::int64_t _selectedModel = 0;
  QList<VarnoCircleCheckbox*> _vendorBoxes;
  VarnoCircleCheckbox* _manualBox = nullptr;
  VarnoCircleCheckbox* _randomBox = nullptr;
  VarnoCircleCheckbox* _sameBox = nullptr;
  VarnoCircleCheckbox* _differentBox = nullptr;
  NormalVarnoTextField* _modelField = nullptr;
  QWidget* _randomBlock = nullptr;
};
