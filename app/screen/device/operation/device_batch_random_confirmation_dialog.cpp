#include "screen/device/operation/device_batch_random_confirmation_dialog.h"

#include "commons/network/request/utils/device_module.h"
#include "screen/device/operation/operable_devices.h"

DeviceBatchRandomConfirmationDialog::DeviceBatchRandomConfirmationDialog(
    ProviderContainer& container, QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent), _container(container) {
  setConfirmation(QStringLiteral("确认随机更换机型"), {380, 220},
                  QStringLiteral("您的云手机品牌型号会随机从华为、OPPO、VIVO、小米、三星品牌中随机"
                                 "生成，更换机型会重启云手机。"),
                  QStringLiteral("更换"), [this] { return confirm(); });
}

QCoro::Task<> DeviceBatchRandomConfirmationDialog::confirm() {
  std::vector<QString> podIds =
      operable_devices::cloudIdsOf(operable_devices::operableTickedRows(_container));
  if (podIds.empty()) {
    operation_step::showFailure(QStringLiteral("请选择需要操作的云机"));
    co_return;
  }
  operation_step::Step step;
  step.loading = QStringLiteral("正在发送操作指令...");
  step.request = [podIds = std::move(podIds)] {
    RequestBatchManager request;
    request.productIds = podIds;
    return device_module::batchManger(std::move(request), QStringLiteral("设备大师(随机)"));
  };
  auto confirming = confirmWith(std::move(step), true);
  co_await std::move(confirming);
}
