#include "screen/device/operation/device_batch_confirmation_dialogs.h"

#include <QVBoxLayout>

#include "commons/native/windows_manager_channel.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/widgets/varno_checkbox.h"
#include "provider/device_data.h"
#include "provider/device_manager.h"
#include "provider/global_data.h"
#include "provider/provider_container.h"
#include "screen/device/operation/operable_devices.h"

namespace {

const QString kNoOperable = QStringLiteral("请选择需允许操作的云机");
const QString kSending = QStringLiteral("正在发送操作指令...");

operation_step::Step batchStep(std::vector<QString> ids, QString operation) {
  operation_step::Step step;
  step.loading = kSending;
  step.request = [ids = std::move(ids), operation = std::move(operation)] {
    RequestBatchManager request;
    request.productIds = ids;
    return device_module::batchManger(std::move(request), operation);
  };
  return step;
}

}  // namespace

namespace device_restart {

QCoro::Task<void> afterRestart(ProviderContainer* container, std::vector<QString> ids) {
  QStringList restarted;
  for (const QString& id : ids) {
    container->read<DeviceManagerNotifier>().modifyDeviceToken(id, Json{{"state", 1}});
    restarted << id;
  }
  try {
    auto telling = WindowsManagerChannel::initialize().restartPhone(restarted);
    co_await std::move(telling);
  } catch (...) {
    // The runner may be gone; the server restarts the phones all the same.
  }
}

}  // namespace device_restart

DeviceBatchHintConfirmationDialog::DeviceBatchHintConfirmationDialog(ProviderContainer& container,
                                                                     QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent), _container(container) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 12, 24, 20);
  column->addWidget(operation_dialog::centredText(QStringLiteral(
                        "您选择了包含可查看权限的云手机，操作时不会对可查看权限的云手机生效。")),
                    1);
  _checkbox = new VarnoCheckbox(
      false, [this](bool value) { _dontRemind = value; },
      operation_dialog::label(QStringLiteral("不再提示")));
  column->addWidget(_checkbox, 0, Qt::AlignLeft);
  column->addWidget(operation_dialog::buttonRow(
      {operation_dialog::button(QStringLiteral("确定"), ButtonType::primary, [this] { confirm(); },
                                QStringLiteral("confirm"), {120, 32})}));
  setFrame(QStringLiteral("操作提醒"), {380, 220}, body, [this] { dismiss(false); });
}

void DeviceBatchHintConfirmationDialog::confirm() {
  if (_dontRemind) {
    _container.read<GlobalDataNotifier>().setPersistentData(QStringLiteral("haveNoAccessDevice"),
                                                            true);
  }
  dismiss(true);
}

DeviceBatchRestartConfirmationDialog::DeviceBatchRestartConfirmationDialog(
    ProviderContainer& container, QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent), _container(container) {
  setConfirmation(QStringLiteral("确认批量重启"), {380, 225},
                  QStringLiteral("您选择了多台云手机批量重启预计3分钟，重启过程中云手机内应用运行会"
                                 "中断，确定要重启吗？"),
                  QStringLiteral("重启"), [this] { return confirm(); });
}

QCoro::Task<> DeviceBatchRestartConfirmationDialog::confirm() {
  const Confirming confirming(this);
  if (!confirming.taken()) co_return;
  ProviderContainer* container = &_container;
  const QSet<QString> ticked =
      container->read<DeviceManagerNotifier>().state().selectedDeviceIds.toSet();
  auto reading =
      container->read<DeviceDataNotifier>().state().getOrderedDevices({.deviceIds = ticked});
  const std::vector<Device> ticks = co_await std::move(reading);
  if (!confirming.alive()) co_return;  // closed while the ticked phones were read
  const std::vector<QString> ids = operable_devices::idsOf(operable_devices::operableOnly(ticks));
  if (ids.empty()) {
    operation_step::showFailure(kNoOperable);
    co_return;
  }
  operation_step::Step step = batchStep(ids, QStringLiteral("重启"));
  step.onSuccess = [container, ids] { return device_restart::afterRestart(container, ids); };
  auto restarting = confirmWith(std::move(step), true);
  co_await std::move(restarting);
}

DeviceBatchResetConfirmationDialog::DeviceBatchResetConfirmationDialog(ProviderContainer& container,
                                                                       QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent), _container(container) {
  setConfirmation(QStringLiteral("确认批量恢复出厂"), {380, 225},
                  QStringLiteral("您选择了多台云手机批量恢复出厂，云手机在恢复出厂后，数据将被自动"
                                 "清除，确认要恢复出厂吗？"),
                  QStringLiteral("恢复出厂"), [this] { return confirm(); });
}

QCoro::Task<> DeviceBatchResetConfirmationDialog::confirm() {
  const std::vector<QString> ids =
      operable_devices::idsOf(operable_devices::operableTickedRows(_container));
  if (ids.empty()) {
    operation_step::showFailure(kNoOperable);
    co_return;
  }
  auto confirming = confirmWith(batchStep(ids, QStringLiteral("恢复出厂")), true);
  co_await std::move(confirming);
}
