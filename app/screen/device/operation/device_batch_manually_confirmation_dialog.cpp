#include "screen/device/operation/device_batch_manually_confirmation_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commons/network/request/utils/device_module.h"
#include "commons/widgets/varno_circle_checkbox.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "commons/widgets/varno_text_field/numeric_varno_text_field.h"
#include "commons/widgets/varno_text_field/text_input_formatter.h"
#include "screen/device/operation/operable_devices.h"

namespace {

constexpr int kCellWidth = 120;
constexpr double kCellRatio = 3.6;
constexpr int kGridColumns = 3;

QWidget* option(VarnoCircleCheckbox*& box, const QString& text, bool value,
                std::function<void()> onTap, const QString& name) {
  box = new VarnoCircleCheckbox(value, operation_dialog::label(text));
  return operation_dialog::tappable(box, std::move(onTap), name);
}

QLabel* note(const QString& text) {
  QLabel* shown = operation_dialog::label(text, 12);
  shown->setWordWrap(true);
  shown->setStyleSheet(QStringLiteral("color: #999999;"));
  return shown;
}

}  // namespace

std::int64_t DeviceBatchManuallyConfirmationDialog::vendorId(const Json& vendor) {
  if (!vendor.is_object()) return 0;
  const auto found = vendor.find("id");
  if (found == vendor.end()) return 0;
  if (found->is_number_integer()) return found->get<std::int64_t>();
  if (!found->is_string()) return 0;
  bool ok = false;
  const qlonglong id = QString::fromStdString(found->get<std::string>()).toLongLong(&ok);
  return ok ? id : 0;
}

DeviceBatchManuallyConfirmationDialog::DeviceBatchManuallyConfirmationDialog(
    ProviderContainer& container, Json vendors, QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent),
      _container(container),
      _vendors(vendors.is_array() ? std::move(vendors) : Json::array()) {
  if (!_vendors.empty()) _selectedModel = vendorId(_vendors.front());

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 8, 24, 20);
  column->setSpacing(10);

  column->addWidget(operation_dialog::label(QStringLiteral("选择厂商"), 14, true));
  auto* grid = new QGridLayout;
  grid->setSpacing(8);
  for (std::size_t i = 0; i < _vendors.size(); ++i) {
    const std::int64_t id = vendorId(_vendors[i]);
    const QString name = QString::fromStdString(
        _vendors[i].is_object() ? _vendors[i].value("brandName", std::string()) : std::string());
    VarnoCircleCheckbox* box = nullptr;
    QWidget* cell = option(
        box, name, false, [this, id] { selectVendor(id); }, QStringLiteral("vendor%1").arg(i));
    cell->setFixedSize(kCellWidth, static_cast<int>(kCellWidth / kCellRatio));
    _vendorBoxes << box;
    grid->addWidget(cell, static_cast<int>(i) / kGridColumns, static_cast<int>(i) % kGridColumns);
  }
  column->addLayout(grid);

  column->addWidget(operation_dialog::label(QStringLiteral("设置型号"), 14, true));
  auto* manualRow = new QHBoxLayout;
  manualRow->addWidget(option(
      _manualBox, QStringLiteral("手动设置"), true, [this] { setManualMode(true); },
      QStringLiteral("manual")));
  VarnoTextFieldOptions modelOptions;
  modelOptions.hint = QStringLiteral("请输入云手机型号");
  modelOptions.inputFormatters = {std::make_shared<LengthLimitingTextInputFormatter>(32)};
  modelOptions.onChanged = [this](bool, const QString& text) { _model = text; };
  _modelField = new NormalVarnoTextField(modelOptions);
  _modelField->setObjectName(QStringLiteral("model"));
  manualRow->addWidget(_modelField, 1);
  column->addLayout(manualRow);
  column->addWidget(option(
                        _randomBox, QStringLiteral("随机设置"), false,
                        [this] { setManualMode(false); }, QStringLiteral("random")),
                    0, Qt::AlignLeft);

  _randomBlock = new QWidget;
  auto* random = new QVBoxLayout(_randomBlock);
  random->setContentsMargins(0, 0, 0, 0);
  auto* pair = new QHBoxLayout;
  pair->addWidget(option(
      _sameBox, QStringLiteral("随机相同机型"), false, [this] { setSameModel(true); },
      QStringLiteral("same")));
  pair->addWidget(option(
      _differentBox, QStringLiteral("随机不同机型"), true, [this] { setSameModel(false); },
      QStringLiteral("different")));
  pair->addStretch();
  random->addLayout(pair);
  auto* lengthRow = new QHBoxLayout;
  lengthRow->addWidget(operation_dialog::label(QStringLiteral("机型字符数")));
  VarnoTextFieldOptions lengthOptions;
  lengthOptions.hint = QStringLiteral("请输入型号字符数");
  lengthOptions.text = QStringLiteral("1");
  lengthOptions.onChanged = [this](bool, const QString& text) {
    _modelLength = text.isEmpty() ? 1 : text.toLongLong();
  };
  auto* length = new NumericVarnoTextField(lengthOptions, {NumericType::positiveInteger}, 32);
  length->setObjectName(QStringLiteral("modelLength"));
  lengthRow->addWidget(length, 1);
  random->addLayout(lengthRow);
  random->addWidget(note(QStringLiteral("随机设置提示")));
  random->addWidget(note(
      QStringLiteral("1、根据您设置的字符数，随机组合该数量的英文字符和数字作为云手机型号；")));
  random->addWidget(
      note(QStringLiteral("2、随机相同机型：即您选中的所有云手机会被随机为同一个机"
                          "型；随机不同机型：即您选中的所有云手机会被随机为不相同"
                          "的机型。")));
  column->addWidget(_randomBlock);
  column->addStretch();

  addButtons(column, QStringLiteral("更换"), [this] { return confirm(); });
  setFrame(QStringLiteral("手动设置机型"), {400, 640}, body);
  refresh();
}

void DeviceBatchManuallyConfirmationDialog::selectVendor(std::int64_t id) {
  _selectedModel = id;
  refresh();
}

void DeviceBatchManuallyConfirmationDialog::setManualMode(bool manual) {
  _manual = manual;
  refresh();
}

void DeviceBatchManuallyConfirmationDialog::setSameModel(bool same) {
  _sameModel = same;
  refresh();
}

void DeviceBatchManuallyConfirmationDialog::refresh() {
  for (int i = 0; i < _vendorBoxes.size(); ++i) {
    _vendorBoxes[i]->setValue(vendorId(_vendors[static_cast<std::size_t>(i)]) == _selectedModel);
  }
  _manualBox->setValue(_manual);
  _randomBox->setValue(!_manual);
  _modelField->setVisible(_manual);
  _randomBlock->setVisible(!_manual);
  _sameBox->setValue(_sameModel);
  _differentBox->setValue(!_sameModel);
}

QCoro::Task<> DeviceBatchManuallyConfirmationDialog::confirm() {
  std::vector<QString> ids =
      operable_devices::idsOf(operable_devices::operableTickedRows(_container));
  if (ids.empty()) {
    operation_step::showFailure(QStringLiteral("请选择需要操作的云机"));
    co_return;
  }
  operation_step::Step step;
  step.loading = QStringLiteral("正在发送操作指令...");
  step.request = [ids = std::move(ids), mbId = _selectedModel, setUpType = _manual ? 0 : 1,
                  model = _model, modelType = _sameModel ? 0 : 1, length = _modelLength] {
    return device_module::changeDeviceBrandBaidu(mbId, ids, setUpType, model, modelType, length);
  };
  auto confirming = confirmWith(std::move(step), true);
  co_await std::move(confirming);
}
