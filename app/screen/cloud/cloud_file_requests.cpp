/*
 * Turns the chosen files and phones into service requests and reports the outcome as toasts or
 * notifications. push() and the uninstall path of remove() first narrow the phones through
 * operableCloudIds() and stop with a message when none is left; answerOf() then wraps the network
 * call so that an exception reads like a refusal. deleteFiles() and remove() start detached
 * coroutines, which take their lists by value because the caller returns before the answer comes.
 */
#include "screen/cloud/cloud_file_requests.h"

#include <algorithm>

#include "commons/detached_task.h"
#include "commons/network/request/api_outcome.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/utils/varno_dialog.h"
#include "provider/device_cloud.h"

namespace cloud_file_screen {

namespace {

// Lent to the user by another account with view rights only.
bool viewOnly(const Device& device) {
  // Both must hold: with authType 2 and isAuthorizedOperate 1 the phone stays operable.
  return device.authType == 2 && device.isAuthorizedOperate == 0;
}

// Whether the service accepted the request; an answer that cannot be read counts as a refusal.
template <typename Call>
QCoro::Task<ApiResponse<BaseResponse>> answerOf(Call call) {
  // The call itself is made inside the try, so an exception thrown while the request is being
  // started is caught as well as one raised while awaiting it.
  try {
    auto asking = call();
    co_return co_await std::move(asking);
  } catch (const std::exception&) {
    co_return ApiResponse<BaseResponse>::completed(BaseResponse{});
  }
}

QCoro::Task<void> deleting(std::vector<QString> fileIds, std::function<bool()> onDeleted) {
  VarnoDialog::showLoading(QStringLiteral("删除中..."));
  auto removing = answerOf([&fileIds] { return cloud_module::fileRemove(fileIds); });
  const ApiResponse<BaseResponse> removed = co_await std::move(removing);
  if (api_outcome::succeeded(removed)) {
    VarnoDialog::showToast(QStringLiteral("删除成功"), true);
    if (!onDeleted()) VarnoDialog::closeLoading();
    co_return;
  }
  // No reload follows a refusal, so the overlay is taken down here.
  VarnoDialog::closeLoading();
  VarnoDialog::showToast(api_outcome::withMessage(QStringLiteral("删除失败"), removed), false);
}

QCoro::Task<void> uninstall(std::vector<QString> fileIds, std::vector<QString> targets) {
  // One request carries all the files and all the phones, whereas push() sends one per file.
  RequestUploadSomeApp request{.ids = std::move(fileIds), .bdyCodeList = std::move(targets)};
  auto asking = answerOf([&request] { return cloud_module::fileUnloadSomeApk(request); });
  const ApiResponse<BaseResponse> answered = co_await std::move(asking);
  if (api_outcome::succeeded(answered)) {
    VarnoDialog::showNotify(QStringLiteral("任务添加成功"), NotifyKind::success);
  } else {
    VarnoDialog::showNotify(QStringLiteral("任务添加失败"), NotifyKind::failure);
  }
}

}  // namespace

std::vector<QString> operableCloudIds(const std::vector<QString>& cloudIds,
                                      const std::vector<Device>& devices) {
  std::vector<QString> targets;
  // Walking the devices rather than the ids sets the order and drops unknown ids: ids {A, B, C}
  // with devices C, B (view only), A give {C, A}.
  for (const Device& device : devices) {
    if (viewOnly(device) || !device.cloudId) continue;
    if (std::find(cloudIds.begin(), cloudIds.end(), *device.cloudId) != cloudIds.end()) {
      targets.push_back(*device.cloudId);
    }
  }
  return targets;
}

QCoro::Task<void> push(std::vector<QString> cloudIds, std::vector<Device> devices,
                       std::vector<QString> fileIds) {
  if (cloudIds.empty()) {
    VarnoDialog::showToast(QStringLiteral("请选择需要推送的云机"), false);
    co_return;
  }
  const std::vector<QString> targets = operableCloudIds(cloudIds, devices);
  if (targets.empty()) {
    VarnoDialog::showToast(QStringLiteral("请选择需允许操作的云机"), false);
    co_return;
  }
  bool allAccepted = true;
  for (const QString& fileId : fileIds) {
    RequestCloudFilePush request{.bdyCodeList = targets, .id = fileId};
    auto pushing = answerOf([&request] { return cloud_module::filePush(request); });
    const ApiResponse<BaseResponse> pushed = co_await std::move(pushing);
    // Answers yes, no, yes leave true, false, false, so one refusal is enough for the failure
    // notice.
    allAccepted = api_outcome::succeeded(pushed) && allAccepted;  // the other files still go
  }
  if (allAccepted) {
    VarnoDialog::showNotify(QStringLiteral("所有任务添加成功"), NotifyKind::success);
  } else {
    VarnoDialog::showNotify(QStringLiteral("部分任务添加失败"), NotifyKind::failure);
  }
}

void deleteFiles(std::vector<QString> fileIds, std::function<bool()> onDeleted) {
  startDetached(deleting(std::move(fileIds), std::move(onDeleted)));
}

void remove(DeviceCloudNotifier& cloud, std::vector<QString> cloudIds, std::vector<Device> devices,
            std::vector<UserFileData> files, bool isSingle) {
  // The empty check has to come before front(). A single app fails the last test and goes on to
  // the uninstall below.
  if (isSingle && !files.empty() && !isCloudApp(files.front())) {
    // Runs after remove() has returned, so the notifier must outlive the request.
    deleteFiles({files.front().id.value_or(QString())}, [&cloud] {
      cloud.getUserCloudFiles();  // its loading overlay takes the place of the deletion's
      return true;
    });
    return;
  }
  if (cloudIds.empty()) {
    VarnoDialog::showToast(QStringLiteral("请选择需要卸载的云机"), false);
    return;
  }
  std::vector<QString> targets = operableCloudIds(cloudIds, devices);
  if (targets.empty()) {
    VarnoDialog::showToast(QStringLiteral("请选择需允许操作的云机"), false);
    return;
  }
  std::vector<QString> fileIds;
  for (const UserFileData& file : files) fileIds.push_back(file.id.value_or(QString()));
  startDetached(uninstall(std::move(fileIds), std::move(targets)));
}

}  // namespace cloud_file_screen
