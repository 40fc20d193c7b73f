/*
 * Runs a dialog's confirming step as one coroutine and reports the outcome by toast. Transport
 * errors, refusals by the server and exceptions from the follow-up all end in the same catch,
 * which keeps the exception until the overlay is closed. Only then is the failure turned into
 * text, or the success toast shown.
 */
#include "screen/device/operation/operation_step.h"

#include "commons/detached_task.h"
#include "commons/network/app_exception.h"
#include "commons/network/http/call_session.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"

namespace operation_step {

namespace {

const QString kNoMessage = QStringLiteral("请求失败，请稍后再试");

// The refusal of an envelope whose code is not 200, told apart from a transport failure.
class Refusal : public AppException {
 public:
  using AppException::AppException;
};

// Only a Refusal adds its message: prefix "重启失败" with " 设备忙 " gives "重启失败：设备忙". A transport
// failure or a blank message gives the prefix alone.
QString prefixedFailure(const QString& prefix, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const Refusal& refusal) {
    const QString message = refusal.msg().value_or(QString()).trimmed();
    return message.isEmpty() ? prefix : prefix + QStringLiteral("：") + message;
  } catch (...) {
    return prefix;
  }
}

}  // namespace

QString failureMessage(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const AppException& failure) {
    const QString message = failure.msg().value_or(QString());
    return message.isEmpty() ? kNoMessage : message;
  } catch (const std::exception& failure) {
    return QStringLiteral("内部错误: ") + QString::fromUtf8(failure.what());
  } catch (...) {
    return QStringLiteral("内部错误: unknown error");
  }
}

void showFailure(const QString& text) { startDetached(VarnoDialog::showToast(text, false)); }

void showSuccess(const QString& text) { startDetached(VarnoDialog::showToast(text, true)); }

QCoro::Task<bool> run(Step step) {
  DialogService::instance().showLoading(step.loading);
  std::exception_ptr failure;
  try {
    auto requesting = step.request();
    const ApiResponse<BaseResponse> response = co_await std::move(requesting);
    if (response.isError() || !response.data) {
      if (response.message) response.message->raise();
      // Reached when there is no message to raise, for instance with an absent envelope; having no
      // text, it makes failureMessage fall back to kNoMessage.
      throw AppException(std::nullopt, std::nullopt);
    }
    // Thrown as its own type so that prefixedFailure can recognise the server's wording.
    if (!response.data->isSuccess()) throw Refusal(response.data->intCode(), response.data->msg);
    if (step.onSuccess) {
      auto following = step.onSuccess();
      co_await std::move(following);
    }
  } catch (...) {
    // Stored instead of handled here, so that success and failure share the one closeLoading
    // below.
    failure = std::current_exception();
  }
  DialogService::instance().closeLoading();
  // A step whose session ended meanwhile failed at nothing the user can act on.
  if (isCallOfEndedSession(failure)) co_return false;
  if (failure) {
    showFailure(step.failureText ? prefixedFailure(*step.failureText, failure)
                                 : failureMessage(failure));
    co_return false;
  }
  if (step.successToast) showSuccess(*step.successToast);
  co_return true;
}

}  // namespace operation_step
