/*
 * Carries one group change from its request through a check of the answer and a device sync to the
 * closing of the dialog. An exception from any of these steps lands in one handler, and the
 * loading overlay is closed after it on either path.
 */
#include "screen/device/group/group_step.h"

#include "commons/utils/dialog_service.h"
#include "provider/provider_container.h"
#include "screen/user/account/account_flow.h"

namespace group_step {

// Apart from the container pointer, the arguments are taken by value so that they live in the
// coroutine's frame across both awaits.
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

}  // namespace group_step
