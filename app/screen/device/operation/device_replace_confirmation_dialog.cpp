#include "screen/device/operation/device_replace_confirmation_dialog.h"

#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/widgets/varno_circle_checkbox.h"
#include "data/control_device_data_module.h"
#include "provider/device_data.h"
#include "provider/provider_container.h"

namespace {

// After the server accepted: the phone leaves the controlled list and the control area, the
// user is told, and the device tables are refreshed.
QCoro::Task<void> afterReplace(ProviderContainer* container, Device device) {
  Global::controlDeviceDataModule().removeControl(device.id.value_or(QString()), device.groupId);
  DeviceDataNotifier& data = container->read<DeviceDataNotifier>();
  startDetached(data.selectDevices({device}, false));
  operation_step::showSuccess(QStringLiteral("更换云机成功，该云机将在1-3分钟内重置，请耐心等待"));
  auto syncing = data.syncDevicesData();
  co_await std::move(syncing);
}

}  // namespace

DeviceReplaceConfirmationDialog::DeviceReplaceConfirmationDialog(ProviderContainer& container,
                                                                 Device device, QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent),
      _container(container),
      _device(std::move(device)) {
  const qint64 authType = _device.authType.value_or(0);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 12, 24, 20);
  column->setSpacing(10);
  if (authType != 0) {
    column->addWidget(
        operation_dialog::centredText(
            authType == 1 ? QStringLiteral(
                                "云手机正在授权中，请与被授权者确认，然后将云手机撤销授权再由您进行"
                                "更换。")
                          : QStringLiteral("您无法对被授权的云手机更换，请联系授权者。")),
        1);
    column->addWidget(operation_dialog::buttonRow(
        {operation_dialog::button(QStringLiteral("确认"), ButtonType::primary,
                                  [this] { dismiss(); }, QStringLiteral("confirm"), {120, 32})}));
    setFrame(QStringLiteral("更换云手机提示"), {380, 220}, body);
    return;
  }
  column->addWidget(operation_dialog::centredText(QStringLiteral(
                        "更换云手机后，原云手机上的数据自动清除不会迁移至新的云手机，每台云手机每"
                        "天最多允许更换5次。新的云手机重启需要1-3分钟，请谨慎操作！")),
                    1);
  const bool boundIp = _device.isBindIp == 1;
  if (boundIp) {
    _ipBox = new VarnoCircleCheckbox(
        true, operation_dialog::label(QStringLiteral("IP自动绑定新云手机，5-10分钟生效")));
    column->addWidget(operation_dialog::tappable(
                          _ipBox, [this] { toggleIpTransfer(); }, QStringLiteral("ip")),
                      0, Qt::AlignHCenter);
  }
  addButtons(column, QStringLiteral("确认"), [this] { return confirm(); });
  setFrame(QStringLiteral("确认更换云手机"), {380, boundIp ? 282 : 220}, body);
}

void DeviceReplaceConfirmationDialog::toggleIpTransfer() {
  _ipTransfer = !_ipTransfer;
  if (_ipBox) _ipBox->setValue(_ipTransfer);
}

QCoro::Task<> DeviceReplaceConfirmationDialog::confirm() {
  if (_device.authType.value_or(0) != 0) co_return;
  const QString productId = _device.id.value_or(QString());
  const std::int64_t ipTransfer = _ipBox == nullptr || _ipTransfer ? 1 : 0;
  ProviderContainer* container = &_container;
  const Device device = _device;
  operation_step::Step step;
  step.loading = QStringLiteral("正在发送操作指令...");
  step.request = [productId, ipTransfer] {
    return device_module::replaceDevices(productId, ipTransfer);
  };
  step.onSuccess = [container, device] { return afterReplace(container, device); };
  auto confirming = confirmWith(std::move(step), {});
  co_await std::move(confirming);
}
