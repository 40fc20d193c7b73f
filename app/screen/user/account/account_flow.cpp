/*
 * Holds the steps shared by the account forms, with exceptions as the common way to fail.
 * requireSuccess and requireEnvelope turn a refused answer into an AppException, and the catch
 * block of a flow hands it to showFailure, which makes a toast of it. Toasts, notices and
 * dismissals are started detached, so the calls return at once. The coroutines take values or a
 * container pointer, never references to a caller's locals, because they go on after the caller's
 * statement has ended; the container must outlive them.
 */
#include "screen/user/account/account_flow.h"

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/network/app_exception.h"
#include "commons/network/http/call_session.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"
#include "provider/global_data.h"
#include "provider/login_dialog.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/dialog/confirmation/weak_password_confirmation_dialog.h"
#include "screen/user/account_dialogs.h"

namespace account_flow {

void requireSuccess(const BaseResponse& envelope) {
  if (!envelope.isSuccess()) throw AppException(envelope.intCode(), envelope.msg);
}

BaseResponse requireEnvelope(const ApiResponse<BaseResponse>& response) {
  if (!response.data) {
    if (response.message) response.message->raise();
    // Covers a response with neither data nor a recorded failure; failureText later replaces the
    // missing message with noMessageText.
    throw AppException(std::nullopt, std::nullopt);
  }
  requireSuccess(*response.data);
  return *response.data;
}

QString failureText(std::exception_ptr error) {
  try {
    // Rethrowing is how the type behind an exception_ptr is found. The pointer must hold an
    // exception, since rethrowing a null one is undefined behaviour.
    std::rethrow_exception(error);
  } catch (const AppException& failure) {
    const std::optional<QString>& msg = failure.msg();
    return msg && !msg->isEmpty() ? *msg : noMessageText;
  } catch (const std::exception& failure) {
    return QStringLiteral("内部错误: ") + QString::fromUtf8(failure.what());
  } catch (...) {
    return QStringLiteral("内部错误: 未知错误");
  }
}

void showFailure(std::exception_ptr error) {
  // A call whose session ended is no failure of the flow: the notice of the end tells the user.
  if (isCallOfEndedSession(error)) return;
  showToast(failureText(std::move(error)), false);
}

void showToast(const QString& text, std::optional<bool> success) {
  startDetached(VarnoDialog::showToast(text, success));
}

void showNotify(const QString& text, NotifyKind kind) {
  startDetached(VarnoDialog::showNotify(text, kind));
}

void dismiss(const QString& tag, const QVariant& result) {
  startDetached(VarnoDialog::dismiss(tag, result));
}

bool isTrue(const QVariant& result) {
  // The type is checked because toBool() also converts: the number 1 or the text "true" would
  // otherwise pass as a confirmation. A dialog closed without a result counts as false.
  return result.typeId() == QMetaType::Bool && result.toBool();
}

QString codeSentText(int channel) {
  return QStringLiteral("验证码已发送至您的") +
         (channel == 1 ? QStringLiteral("邮箱") : QStringLiteral("手机")) +
         QStringLiteral("，请注意查收");
}

QCoro::Task<bool> sendCode(QCoro::Task<ApiResponse<BaseResponse>> request,
                           std::function<void(const BaseResponse&)> onSent) {
  bool sent = false;
  try {
    const ApiResponse<BaseResponse> response = co_await std::move(request);
    // requireEnvelope throws before onSent is called, so onSent sees only answers with code 200.
    // If onSent throws, `sent` stays false as well.
    onSent(requireEnvelope(response));
    sent = true;
  } catch (...) {
    showFailure(std::current_exception());
  }
  // Placed behind the try block so that success and failure both reach it.
  DialogService::instance().closeLoading();
  co_return sent;
}

namespace {
// Lifts a bare envelope into an ApiResponse so that both overloads share one path. An exception of
// the request passes through here and is caught in sendCode.
QCoro::Task<ApiResponse<BaseResponse>> asResponse(QCoro::Task<BaseResponse> request) {
  co_return ApiResponse<BaseResponse>::completed(co_await std::move(request));
}
}  // namespace

QCoro::Task<bool> sendCode(QCoro::Task<BaseResponse> request,
                           std::function<void(const BaseResponse&)> onSent) {
  return sendCode(asResponse(std::move(request)), std::move(onSent));
}

std::function<void(const BaseResponse&)> noticeCodeSent(int channel) {
  return [channel](const BaseResponse&) { showNotify(codeSentText(channel), NotifyKind::success); };
}

std::function<void(const BaseResponse&)> toastCodeSent(int channel) {
  return [channel](const BaseResponse&) { showToast(codeSentText(channel), true); };
}

std::optional<QString> textField(const Json& data, std::string_view key) {
  if (!data.is_object()) return std::nullopt;
  const auto found = data.find(key);
  // {"email": null} or a number gives none, while "" gives an empty string, so callers can tell an
  // absent text from an empty one.
  if (found == data.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

bool isOne(const Json& data, std::string_view key) {
  if (!data.is_object()) return false;
  const auto found = data.find(key);
  // 1 and 1.0 match; the text "1" and the boolean true do not, as they are not JSON numbers.
  return found != data.end() && found->is_number() && *found == 1;
}

bool settingFlag(const QString& key) {
  const SettingValue value = Global::getPersistentData(key);
  const bool* flag = value.get<bool>();
  return flag != nullptr && *flag;
}

void forgetToken(ProviderContainer& container, const QString& account) {
  container.read<GlobalDataNotifier>().setPersistentData(
      QStringLiteral("userToken"), SettingValue::map({{QStringLiteral("user"), account}}));
}

void rememberToken(ProviderContainer& container, const QString& account,
                   const std::optional<QString>& token) {
  container.read<GlobalDataNotifier>().setPersistentData(
      QStringLiteral("userToken"),
      SettingValue::map({{QStringLiteral("user"), account}, {QStringLiteral("token"), token}}));
}

void offerWeakPasswordNotice(ProviderContainer& container, const QString& account,
                             const Json& data) {
  if (!isOne(data, "isWeakPwd")) return;
  const SettingValue spared =
      Global::getPersistentData(QStringLiteral("isNoWeakPassword"), account);
  if (spared.get<bool>() != nullptr && *spared.get<bool>()) return;
  ProviderContainer* owner = &container;
  DialogService::instance().show(
      [owner, account] { return new WeakPasswordConfirmationDialog(*owner, account); },
      QString::fromLatin1(WeakPasswordConfirmationDialog::tag));
}

// The session must already hold the new token, since the request is made with it. The loading
// overlay is left open for the caller to close, on failure too.
QCoro::Task<void> loadUserRecord(ProviderContainer* container, QString account) {
  DialogService::instance().showLoading(QStringLiteral("更新用户数据..."));
  auto request = user_module::userInfo();
  UserInfoResponse answer = co_await std::move(request);
  // An answer without a code counts as a refusal, and the exception then carries no code. The
  // token is forgotten first because the throw leaves the function.
  if (answer.code != 200) {
    forgetToken(*container, account);
    throw AppException(answer.code ? std::optional<int>(int(*answer.code)) : std::nullopt,
                       answer.msg);
  }
  container->read<UserDataNotifier>().login({.data = std::move(answer.data)});
}

QCoro::Task<void> finishPasswordChange(ProviderContainer* container) {
  auto clearing = container->read<UserDataNotifier>().switchUser();
  // Clearing is awaited before the login dialog opens, so a new login cannot start while the old
  // session is still being cleared.
  co_await std::move(clearing);
  dismiss(account_dialogs::resetPasswordTag);
  showToast(QStringLiteral("修改成功，请重新登录"), true);
  login_dialog::show();
}

QCoro::Task<OwnUserRecord> requestOwnUserRecord() {
  auto request = user_module::userInfo();
  OwnUserRecord record;
  try {
    record.answer = co_await std::move(request);
  } catch (const CallOfEndedSession& ended) {
    // Without an ending answer the session ended for another reason, and the exception goes on to
    // the caller. Otherwise only code and msg are filled in and no exception reports the refusal,
    // so callers must look at the record's code and endedSession.
    if (!ended.endingAnswer) throw;
    record.answer.code = ended.endingAnswer->code;
    record.answer.msg = ended.endingAnswer->msg;
    record.endedSession = true;
  }
  co_return record;
}

}  // namespace account_flow
