#include "screen/device/group/group_step.h"

#include <QHBoxLayout>

#include "commons/utils/dialog_service.h"
#include "commons/widgets/varno_text_button.h"
#include "provider/provider_container.h"
#include "screen/user/account/account_flow.h"

namespace group_step {

QCoro::Task<void> run(ProviderContainer* container, QString loading, Request request,
                      SyncDevicesArgs sync, QString tag) {
  DialogService::instance().showLoading(loading);
  try {
    auto sent = request();
    const ApiResponse<BaseResponse> response = co_await std::move(sent);
    account_flow::requireEnvelope(response);
    auto synced = container->read<DeviceDataNotifier>().syncDevicesData(std::move(sync));
    co_await std::move(synced);
    account_flow::dismiss(tag, true);
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  DialogService::instance().closeLoading();
}

QWidget* buttons(const QString& tag, const QString& confirmText, int height,
                 std::function<QCoro::Task<void>()> confirm, QWidget** confirmButton) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  layout->addStretch();
  auto* cancel = new VarnoTextButton(QStringLiteral("取消"),
                                     {.onPressed = [tag] { account_flow::dismiss(tag); },
                                      .type = ButtonType::normal,
                                      .width = 88,
                                      .height = height});
  cancel->setObjectName(QStringLiteral("cancel"));
  layout->addWidget(cancel);
  auto* accept = new VarnoTextButton(
      confirmText, {.onPressedAsync = std::move(confirm), .width = 88, .height = height});
  accept->setObjectName(QStringLiteral("confirm"));
  layout->addWidget(accept);
  layout->addStretch();
  if (confirmButton) *confirmButton = accept;
  return row;
}

}  // namespace group_step
