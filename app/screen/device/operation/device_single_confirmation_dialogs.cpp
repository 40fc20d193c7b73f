#include "screen/device/operation/device_single_confirmation_dialogs.h"

#include "commons/network/request/utils/device_module.h"
#include "screen/device/operation/device_batch_confirmation_dialogs.h"

namespace {

constexpr QSize kButton{88, 36};

// The batch request of `operation` for the one phone, under its own supplier code.
operation_step::Step singleStep(const Device& device, QString operation) {
  operation_step::Step step;
  step.loading = QStringLiteral("正在发送操作指令...");
  step.request = [id = device.id.value_or(QString()),
                  supplier = device.supplierCode.value_or(QStringLiteral("lumoyun")),
                  operation = std::move(operation)] {
    RequestBatchManager request;
    request.productIds = std::vector<QString>{id};
    return device_module::batchManger(std::move(request), operation, supplier);
  };
  return step;
}

}  // namespace

DeviceResetConfirmationDialog::DeviceResetConfirmationDialog(ProviderContainer&, Device device,
                                                             QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent), _device(std::move(device)) {
  setConfirmation(
      QStringLiteral("确认恢复出厂"), {360, 200},
      QStringLiteral("您的云手机在恢复出厂后，数据将被自动清除，确认要恢复出厂吗？"),
      QStringLiteral("恢复出厂"), [this] { return confirm(); }, kButton);
}

QCoro::Task<> DeviceResetConfirmationDialog::confirm() {
  auto confirming = confirmWith(singleStep(_device, QStringLiteral("恢复出厂")), true);
  co_await std::move(confirming);
}

DeviceRestartConfirmationDialog::DeviceRestartConfirmationDialog(ProviderContainer& container,
                                                                 Device device, QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent),
      _container(container),
      _device(std::move(device)) {
  setConfirmation(
      QStringLiteral("确认重启"), {360, 200},
      QStringLiteral("重启预计3分钟，重启过程中云手机内应用运行会中断，确定要重启吗？"),
      QStringLiteral("重启"), [this] { return confirm(); }, kButton);
}

QCoro::Task<> DeviceRestartConfirmationDialog::confirm() {
  operation_step::Step step = singleStep(_device, QStringLiteral("重启"));
  step.onSuccess = [container = &_container, id = _device.id.value_or(QString())] {
    return device_restart::afterRestart(container, {id});
  };
  auto confirming = confirmWith(std::move(step), true);
  co_await std::move(confirming);
}
