#include "screen/device/operation/device_rename_confirmation_dialog.h"

#include <QVBoxLayout>

#include "commons/network/request/utils/device_module.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "provider/device_data.h"
#include "provider/provider_container.h"

DeviceRenameConfirmationDialog::DeviceRenameConfirmationDialog(ProviderContainer& container,
                                                               Device device, QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent),
      _container(container),
      _device(std::move(device)),
      _name(_device.name.value_or(QString())) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 12, 24, 20);
  column->setSpacing(8);
  column->addWidget(operation_dialog::label(QStringLiteral("云手机名称")));
  VarnoTextFieldOptions options;
  options.hint = QStringLiteral("请输入新的云手机名称");
  options.text = _name;
  options.validationRules = {ValidationRule::pattern(
      QStringLiteral("^.{1,32}$"), QStringLiteral("新名称必须为1-32个非特殊字符"))};
  options.inputFormatters = {operation_dialog::deviceNameFilter()};
  const QString initial = _name;
  options.onChanged = [this, initial](bool valid, const QString& text) {
    // The current name, put in when the field first shows, is no edit.
    if (!_edited && text == initial) return;
    _edited = true;
    _name = text;
    _valid = valid;
    _confirm->setDisabledState(!_valid);
  };
  auto* field = new NormalVarnoTextField(options);
  field->setObjectName(QStringLiteral("name"));
  column->addWidget(field);
  column->addStretch();
  _confirm =
      addButtons(column, QStringLiteral("确认"), [this] { return confirm(); }, true, {88, 36});
  setFrame(QStringLiteral("云手机重命名"), {360, 200}, body);
}

QCoro::Task<> DeviceRenameConfirmationDialog::confirm() {
  if (!_valid) co_return;
  RequestUpdateProduct request;
  request.id = _device.id;
  request.name = _name;
  ProviderContainer* container = &_container;
  operation_step::Step step;
  step.loading = QStringLiteral("正在重命名云机...");
  step.request = [request] { return device_module::updateDeviceName(request); };
  step.onSuccess = [container] { return container->read<DeviceDataNotifier>().syncDevicesData(); };
  auto confirming = confirmWith(std::move(step), true);
  co_await std::move(confirming);
}
