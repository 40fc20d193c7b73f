#include "screen/device/operation/device_batch_app_control_confirmation_dialog.h"

#include <QComboBox>
#include <QVBoxLayout>

#include "commons/network/request/utils/device_module.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "screen/device/operation/operable_devices.h"

namespace {

const QString kPackageHint = QStringLiteral("请输入需要应用管理的包名");

}  // namespace

std::optional<QString> DeviceBatchAppControlConfirmationDialog::commandType(
    const QString& operation) {
  if (operation == QStringLiteral("启动")) return QStringLiteral("start");
  if (operation == QStringLiteral("重启")) return QStringLiteral("restart");
  if (operation == QStringLiteral("停止")) return QStringLiteral("stop");
  return std::nullopt;
}

DeviceBatchAppControlConfirmationDialog::DeviceBatchAppControlConfirmationDialog(
    ProviderContainer& container, std::shared_ptr<QString> operation, QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent),
      _container(container),
      _operation(operation ? std::move(operation) : std::make_shared<QString>()) {
  if (!commandType(*_operation)) *_operation = QStringLiteral("启动");
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 12, 24, 20);
  column->setSpacing(10);
  column->addWidget(operation_dialog::label(QStringLiteral("应用操作")));
  _operations = new QComboBox;
  _operations->setObjectName(QStringLiteral("operation"));
  _operations->setFixedSize(188, 36);
  _operations->addItems({QStringLiteral("启动"), QStringLiteral("重启"), QStringLiteral("停止")});
  _operations->setCurrentText(*_operation);
  connect(_operations, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { *_operation = text; });
  column->addWidget(_operations);
  column->addWidget(operation_dialog::label(QStringLiteral("应用包名")));
  VarnoTextFieldOptions packageOptions;
  packageOptions.hint = kPackageHint;
  packageOptions.onChanged = [this](bool, const QString& text) {
    _package = text;
    _confirm->setDisabledState(false);
  };
  auto* package = new NormalVarnoTextField(packageOptions);
  package->setObjectName(QStringLiteral("package"));
  column->addWidget(package);
  column->addStretch();
  _confirm = addButtons(
      column, QStringLiteral("确认"), [this] { return confirm(); }, true, {88, 32},
      [this] { dismiss(false); });
  setFrame(QStringLiteral("应用控制"), {360, 300}, body, [this] { dismiss(false); });
}

QCoro::Task<> DeviceBatchAppControlConfirmationDialog::confirm() {
  if (_package.isEmpty()) {
    operation_step::showFailure(kPackageHint);
    co_return;
  }
  const std::vector<QString> ids =
      operable_devices::idsOf(operable_devices::operableTickedRows(_container));
  if (ids.empty()) {
    operation_step::showFailure(QStringLiteral("请选择需允许操作的云机"));
    co_return;
  }
  RequestBathApplication request;
  request.upIds = ids;
  request.commandType = commandType(*_operation);
  request.pkg = _package;
  operation_step::Step step;
  step.loading = QStringLiteral("正在加载中...");
  step.request = [request] { return device_module::batchApplication(request); };
  step.successToast = QStringLiteral("操作成功");
  step.failureText = QStringLiteral("操作失败");
  auto confirming = confirmWith(std::move(step), true);
  co_await std::move(confirming);
}
