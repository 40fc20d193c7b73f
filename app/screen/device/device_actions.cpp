/*
 * Runs operations on phones as coroutines that put up a loading overlay, await a server request
 * and end in a device sync, a dialog or a failure toast. Overlays, toasts and dialogs are started
 * detached, so the three request operations wait only for their requests and, in moveGroup, for
 * the sync. Dialogs go through openDialog, which hands the tag and the arguments to the
 * container's DeviceDialogBuilders. The container is a raw pointer that is used again after an
 * await, so it must outlive the running operation.
 */
#include "screen/device/device_actions.h"

#include <any>
#include <stdexcept>

#include "commons/detached_task.h"
#include "commons/network/app_exception.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/varno_dialog.h"
#include "provider/device_data.h"
#include "provider/device_dialog_args.h"
#include "provider/device_dialog_builders.h"
#include "provider/login_dialog.h"
#include "provider/provider_container.h"

namespace device_actions {
namespace {

const QString kBrandFailure = QStringLiteral("获取品牌数据失败");

// A missing or blank msg leaves the text as it is, without a dangling separator; "获取品牌数据失败" with
// "：" and " 超时 " gives "获取品牌数据失败：超时".
QString withMessage(QString text, const std::optional<QString>& msg, const QString& separator) {
  if (msg && !msg->trimmed().isEmpty()) text += separator + msg->trimmed();
  return text;
}

// Detached because C++ forbids co_await inside a catch handler, where several of the calls stand.
void failureToast(QString text) { startDetached(VarnoDialog::showToast(std::move(text), false)); }

// Takes its parameters by value: the coroutine frame must own the tag and the arguments, as
// openDialog returns without waiting for it.
QCoro::Task<void> showing(ProviderContainer* container, QString tag, std::any args,
                          bool clickMaskDismiss) {
  auto shown = container->read<DeviceDialogBuilders>().show(std::move(tag), std::move(args),
                                                            clickMaskDismiss);
  co_await std::move(shown);
}

}  // namespace

QCoro::Task<void> moveGroup(ProviderContainer* container, std::vector<QString> deviceIds,
                            Json groupId, QString failurePrefix) {
  startDetached(VarnoDialog::showLoading(QStringLiteral("正在移动云机...")));
  try {
    RequestMoveGroup request;
    request.userProductIds = std::move(deviceIds);
    request.userMobileGroupId = std::move(groupId);
    auto moving = device_module::moveGroup(std::move(request));
    const ApiResponse<BaseResponse> answer = co_await std::move(moving);
    // Thrown so that a request without an answer takes the same path to the toast as an exception
    // raised while sending.
    if (answer.isError()) throw *answer.message;
    const BaseResponse& envelope = *answer.data;
    if (envelope.isSuccess()) {
      // Awaited inside the try block: the overlay stays up until the device data is synced, and an
      // exception from the sync reaches the handlers below.
      auto syncing = container->read<DeviceDataNotifier>().syncDevicesData();
      co_await std::move(syncing);
    } else if (failurePrefix.isEmpty()) {
      failureToast(envelope.msg.value_or(QString()));
    } else {
      failureToast(withMessage(failurePrefix, envelope.msg, QStringLiteral("：")));
    }
  } catch (const AppException& error) {
    failureToast(failurePrefix.isEmpty() ? error.msg().value_or(error.toString())
                                         : failurePrefix + ": " + error.toString());
  } catch (const std::exception& error) {
    const QString text = QString::fromUtf8(error.what());
    failureToast(failurePrefix.isEmpty() ? text : failurePrefix + ": " + text);
  }
  // Stands after the handlers so that success, refusal and caught exceptions all pass through it.
  startDetached(VarnoDialog::closeLoading());
}

QCoro::Task<void> changeDeviceBrand(ProviderContainer* container, std::vector<QString> cloudIds,
                                    bool zijie, BrandFetchFailure onError) {
  startDetached(VarnoDialog::showLoading(QStringLiteral("正在加载中...")));
  try {
    auto fetching = zijie ? device_module::deviceInfoListZijie() : device_module::deviceInfoList();
    const ApiResponse<DeviceBrandResponse> answer = co_await std::move(fetching);
    // Closed as soon as the answer is here, before a dialog or toast is requested. The co_return
    // below then skips the closing at the end, which serves the exception paths.
    startDetached(VarnoDialog::closeLoading());
    if (!answer.isError() && answer.data && answer.data->code == 200) {
      // The dialog gets its arguments as std::any, and std::any_cast matches the exact type only,
      // so a change of this type must be made in the dialog's builder too.
      DeviceBrandDialogArgs args{*answer.data, std::move(cloudIds)};
      openDialog(container, QStringLiteral("deviceBatchCustomConfirmationDialog"),
                 std::any(std::move(args)));
    } else if (answer.isError() && onError == BrandFetchFailure::failureMessage) {
      failureToast(answer.message->msg().value_or(answer.message->toString()));
    } else {
      // Reached by an answer with another code, and by a request without an answer when onError is
      // brandFailureText. An answer with code 500 and msg "维护中" shows "获取品牌数据失败：维护中"; without data
      // the plain text remains.
      const std::optional<QString> msg = answer.data ? answer.data->msg : std::nullopt;
      failureToast(withMessage(kBrandFailure, msg, QStringLiteral("：")));
    }
    co_return;
  } catch (const AppException& error) {
    failureToast(error.msg().value_or(error.toString()));
  } catch (const std::exception& error) {
    failureToast(QString::fromUtf8(error.what()));
  }
  startDetached(VarnoDialog::closeLoading());
}

QCoro::Task<void> setModelManually(ProviderContainer* container) {
  startDetached(VarnoDialog::showLoading(QStringLiteral("正在加载中...")));
  try {
    auto fetching = device_module::deviceInfoListBaidu();
    const ApiResponse<BaseResponse> answer = co_await std::move(fetching);
    if (answer.isError()) throw *answer.message;
    const BaseResponse& envelope = *answer.data;
    if (envelope.isSuccess()) {
      // Anything but an array, null included, becomes an empty array, so the dialog can iterate
      // over its argument without checking the type.
      Json vendors = envelope.data.is_array() ? envelope.data : Json::array();
      openDialog(container, QStringLiteral("deviceBatchManuallyConfirmationDialog"),
                 std::any(std::move(vendors)));
    } else {
      failureToast(withMessage(kBrandFailure, envelope.msg, QStringLiteral("：")));
    }
  } catch (const AppException& error) {
    failureToast(error.msg().value_or(error.toString()));
  } catch (const std::exception& error) {
    failureToast(QString::fromUtf8(error.what()));
  }
  startDetached(VarnoDialog::closeLoading());
}

void openDialog(ProviderContainer* container, QString tag, std::any args, bool clickMaskDismiss) {
  startDetached(showing(container, std::move(tag), std::move(args), clickMaskDismiss));
}

void showLoginDialog() {
  try {
    // Subclasses of std::logic_error such as std::out_of_range are swallowed as well; other
    // exceptions reach the caller.
    login_dialog::show();
  } catch (const std::logic_error&) {
    // No account screens in this build: nothing to open.
  }
}

}  // namespace device_actions
