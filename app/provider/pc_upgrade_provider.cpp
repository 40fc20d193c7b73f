/*
 * Asks the server for a newer PC client and turns the answer into a new state, a notice or a
 * failure toast. The state changes only when a newer client is reported.
 */
#include "provider/pc_upgrade_provider.h"

#include "commons/detached_task.h"
#include "commons/log/brix_logs.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"

PcUpgradeNotifier::PcUpgradeNotifier(ProviderContainer& container)
    : StateNotifier(PcUpgradeProviderState{&container, PcUpgradeInfo{}}) {}

QCoro::Task<void> PcUpgradeNotifier::getPcUpgradingInformation() {
  DialogService::instance().showLoading(QStringLiteral("正在获取后台的PC版本..."));
  std::optional<ApiResponse<PcUpgradeInfoResponse>> result;
  try {
    auto request = user_module::getPcUpgradeInfo();
    result = co_await std::move(request);
  } catch (const std::exception& error) {
    // An answer that does not decode is a failed check like any other.
    BrixLogs::error(QStringLiteral("PC version check failed"), QString::fromUtf8(error.what()));
  }
  // Reached after a caught error too, so the loading overlay does not stay open when the request
  // throws.
  DialogService::instance().closeLoading();

  // Null when the request threw or its answer held no data; both then end in the failure toast.
  const PcUpgradeInfoResponse* answer = result && result->data ? &*result->data : nullptr;
  if (answer != nullptr && result->status == Status::completed && answer->code == 200) {
    if (!answer->now) {
      startDetached(
          VarnoDialog::showNotify(QStringLiteral("您当前使用的已是最新版本"), NotifyKind::success));
    } else {
      setState({state().ref, *answer->now});
    }
    co_return;
  }
  QString message = QStringLiteral("获取PC版本失败");
  // A message " busy " is appended as "：busy".
  if (answer != nullptr && answer->msg) message += QStringLiteral("：") + answer->msg->trimmed();
  startDetached(VarnoDialog::showToast(message, false));
}
