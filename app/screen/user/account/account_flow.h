#pragma once

// The steps that the account forms share: judging the service's answers, reporting failures
// as toasts, reading the loosely typed payloads of the account calls, and the parts of a login
// that every login path runs the same way.

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/user_info_response.h"
#include "commons/widgets/varno_dialog_builder.h"

class ProviderContainer;

namespace account_flow {

// The toast's text for a refusal or failure that brings no message of its own.
inline const QString noMessageText = QStringLiteral("请求失败，请稍后再试");

// Throws the envelope's code and msg as an AppException unless the code is 200.
void requireSuccess(const BaseResponse& envelope);
// The envelope of a call answered as ApiResponse, once requireSuccess passed. Without an
// envelope (a transport failure) it throws that failure, or an AppException with neither code
// nor message when none was recorded.
BaseResponse requireEnvelope(const ApiResponse<BaseResponse>& response);

// What the failure toast says about an error: an AppException's message (noMessageText when it
// has none), anything else "内部错误: " and the error's text.
QString failureText(std::exception_ptr error);
// Shows failureText as a failure toast, nothing for a call whose session ended
// (CallOfEndedSession); does not wait for it.
void showFailure(std::exception_ptr error);
// A toast (success mark, failure mark, or none) or a notice; neither is waited for.
void showToast(const QString& text, std::optional<bool> success);
void showNotify(const QString& text, NotifyKind kind);
// Closes the dialog under `tag` with `result`; does not wait for it to fade out.
void dismiss(const QString& tag, const QVariant& result = {});
// Whether a dialog closed with the result true.
bool isTrue(const QVariant& result);

// "验证码已发送至您的", "邮箱" for channel 1 or "手机" otherwise, "，请注意查收".
QString codeSentText(int channel);

// A code request: true when the answer's code is 200 and `onSent` (reading the answer, showing
// its toast or notice) ran without failing; otherwise the failure toast and false. Closes any
// loading overlay at the end.
QCoro::Task<bool> sendCode(QCoro::Task<ApiResponse<BaseResponse>> request,
                           std::function<void(const BaseResponse&)> onSent);
// The same for the calls that answer the envelope itself.
QCoro::Task<bool> sendCode(QCoro::Task<BaseResponse> request,
                           std::function<void(const BaseResponse&)> onSent);

// What a code request shows once the code went out: the success notice, or the success toast,
// of codeSentText.
std::function<void(const BaseResponse&)> noticeCodeSent(int channel);
std::function<void(const BaseResponse&)> toastCodeSent(int channel);

// A text member of a payload that should be an object; none for anything else.
std::optional<QString> textField(const Json& data, std::string_view key);
// Whether a payload that should be an object has the number 1 under `key`.
bool isOne(const Json& data, std::string_view key);

// A boolean setting ("autoLogin", "rememberMe"); false when unset.
bool settingFlag(const QString& key);
// Forgets the account's remembered token: "userToken" with {"user": account}.
void forgetToken(ProviderContainer& container, const QString& account);
// Makes the account the newest remembered login with this token.
void rememberToken(ProviderContainer& container, const QString& account,
                   const std::optional<QString>& token);

// After a login answer: opens the weak-password notice for the account, without waiting, when
// data "isWeakPwd" is 1 and the account did not ask not to be reminded.
void offerWeakPasswordNotice(ProviderContainer& container, const QString& account,
                             const Json& data);
// Shows "更新用户数据...", fetches the user record and puts it into the session. A refusal
// forgets the account's token and throws the answer's code and msg.
QCoro::Task<void> loadUserRecord(ProviderContainer* container, QString account);

// The user record asked for with the token that a switch of account or the automatic login has
// just put into the session. Its answer comes back even when it ended that session (the service
// refused the token): the forced logout and its notice have run by then, and the flow says after
// them what its request came to. Any other end of the session unwinds the flow silently.
struct OwnUserRecord {
  UserInfoResponse answer;
  bool endedSession = false;  // the answer ended the session
};
QCoro::Task<OwnUserRecord> requestOwnUserRecord();

// The end of a successful password reset or change: the session is cleared (no logout request),
// "resetPasswordDialog" closes, "修改成功，请重新登录" is shown and the login dialog opens.
QCoro::Task<void> finishPasswordChange(ProviderContainer* container);

}  // namespace account_flow
