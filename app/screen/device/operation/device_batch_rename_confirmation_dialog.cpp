#include "screen/device/operation/device_batch_rename_confirmation_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commons/network/request/utils/device_module.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "commons/widgets/varno_text_field/numeric_varno_text_field.h"
#include "provider/device_data.h"
#include "provider/device_manager.h"
#include "provider/provider_container.h"

namespace {

// A numeric field of the form whose every edit stores its number (1 when empty).
NumericVarnoTextField* numberField(const QString& hint, int max, std::int64_t* target,
                                   const QString& name) {
  VarnoTextFieldOptions options;
  options.hint = hint;
  options.text = QStringLiteral("1");
  options.onChanged = [target](bool, const QString& text) {
    *target = text.isEmpty() ? 1 : text.toLongLong();
  };
  auto* field = new NumericVarnoTextField(options, {NumericType::positiveInteger}, max);
  field->setObjectName(name);
  return field;
}

}  // namespace

DeviceBatchRenameConfirmationDialog::DeviceBatchRenameConfirmationDialog(
    ProviderContainer& container, QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent), _container(container) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 12, 24, 20);
  column->setSpacing(10);
  auto* form = new QGridLayout;
  form->setHorizontalSpacing(12);
  form->setVerticalSpacing(10);

  VarnoTextFieldOptions prefixOptions;
  prefixOptions.hint = QStringLiteral("请输入前缀名");
  prefixOptions.inputFormatters = {operation_dialog::deviceNameFilter()};
  prefixOptions.onChanged = [this](bool, const QString& text) {
    _prefixValid = !text.isEmpty();
    if (_prefixValid) _prefix = text;
    _confirm->setDisabledState(!_prefixValid);
  };
  auto* prefix = new NormalVarnoTextField(prefixOptions);
  prefix->setObjectName(QStringLiteral("prefix"));
  form->addWidget(operation_dialog::label(QStringLiteral("前缀名称")), 0, 0);
  form->addWidget(prefix, 0, 1);
  form->addWidget(operation_dialog::label(QStringLiteral("后缀序号")), 1, 0);
  form->addWidget(numberField(QStringLiteral("请输入后缀开始的序号"), 99999, &_startNumber,
                              QStringLiteral("startNumber")),
                  1, 1);
  form->addWidget(operation_dialog::label(QStringLiteral("后缀位数")), 2, 0);
  form->addWidget(
      numberField(QStringLiteral("请输入后缀序号的位数"), 5, &_digits, QStringLiteral("digits")), 2,
      1);
  column->addLayout(form);
  QLabel* note = operation_dialog::label(
      QStringLiteral("云机名称前缀统一，后缀从起始序号开始自增+1。后缀位数大于序号的实际位数，则在"
                     "序号前以0补位。"),
      12);
  note->setWordWrap(true);
  note->setStyleSheet(QStringLiteral("color: #999999;"));
  column->addWidget(note);
  column->addStretch();

  _confirm = addButtons(
      column, QStringLiteral("确认"), [this] { return confirm(); }, true);
  setFrame(QStringLiteral("云手机批量重命名"), {380, 340}, body, [this] { dismiss(false); });
}

QCoro::Task<> DeviceBatchRenameConfirmationDialog::confirm() {
  if (!_prefixValid) co_return;
  const QStringList& ticked =
      _container.read<DeviceManagerNotifier>().state().selectedDeviceIds.toList();
  RequestBathRename request;
  request.upIds = std::vector<QString>(ticked.begin(), ticked.end());
  request.name = _prefix;
  request.initialSize = _startNumber;
  request.serialNumberDigit = _digits;
  ProviderContainer* container = &_container;
  operation_step::Step step;
  step.loading = QStringLiteral("正在重命名云机...");
  step.request = [request] { return device_module::batchRename(request); };
  step.onSuccess = [container] { return container->read<DeviceDataNotifier>().syncDevicesData(); };
  auto confirming = confirmWith(std::move(step), true);
  co_await std::move(confirming);
}
