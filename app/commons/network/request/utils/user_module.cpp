/*
 * Turns account operations into a path and, where needed, a Json of fields, sent through api_call
 * as a GET, a query POST or a body POST. The pending call then passes through envelope,
 * envelopeRecord or api_result directly, which fixes how the reply is decoded and what type the
 * caller gets. Nothing here awaits: a function builds its whole request first and returns the
 * task. No state is kept; the only outside value read is Global::channel.
 */
#include "commons/network/request/utils/user_module.h"

#include "commons/global.h"
#include "commons/network/model/json_fields.h"
#include "commons/network/request/api_call.h"
#include "commons/network/request/api_result.h"

namespace user_module {

namespace {

using api_call::get;
using api_call::postBody;
using api_call::postQuery;
using json_fields::write;

// Only exactly 1 picks the e-mail variant; 0, 2 or a negative number all fall to the other one, so
// an unknown type raises no error.
bool byEmail(int type) { return type == 1; }

// For calls whose result comes wrapped in ApiResponse. The task is move-only, so it has to be
// moved on.
QCoro::Task<ApiResponse<BaseResponse>> envelope(QCoro::Task<Json> call) {
  return api_result::response<BaseResponse>(std::move(call), &BaseResponse::fromJson);
}

// The counterpart of envelope for calls that give the caller a bare BaseResponse; swapping the two
// changes the result type callers see.
QCoro::Task<BaseResponse> envelopeRecord(QCoro::Task<Json> call) {
  return api_result::record<BaseResponse>(std::move(call), &BaseResponse::fromJson);
}

}  // namespace

QCoro::Task<ApiResponse<PcUpgradeInfoResponse>> getPcUpgradeInfo() {
  // The channel is read when the call is made, so it must be configured before then.
  return api_result::response<PcUpgradeInfoResponse>(
      get("/api/getVersion", Json{{"packageType", 3}, {"code", write(Global::channel)}}),
      &PcUpgradeInfoResponse::fromJson);
}

QCoro::Task<UserInfoResponse> userInfo() {
  return api_result::record<UserInfoResponse>(get("/api/user/info"), &UserInfoResponse::fromJson);
}

QCoro::Task<ApiResponse<BaseResponse>> logout() { return envelope(get("/api/logout")); }

QCoro::Task<BaseResponse> smsLogin(QString mobile, QString code, int type) {
  // Both variants send the same two fields, so for type 1 the value passed as mobile still travels
  // under the key "mobile". The e-mail login takes them in the body, the SMS login in the query.
  // Only the chosen branch is evaluated, so the fields are moved once.
  Json sent{{"mobile", write(mobile)}, {"code", write(code)}};
  return envelopeRecord(byEmail(type) ? postBody("/api/emailLogin", std::move(sent))
                                      : postQuery("/api/smsLogin/v2", std::move(sent)));
}

QCoro::Task<BaseResponse> login(RequestLogin request) {
  return envelopeRecord(postQuery("/api/login/v2", request.toJson()));
}

QCoro::Task<ApiResponse<BaseResponse>> registerUser(RequestRegister request) {
  return envelope(postQuery("/api/register/v2", request.toJson()));
}

QCoro::Task<ApiResponse<BaseResponse>> smsLoginCode(QString mobile) {
  return envelope(get("/api/public/sms/send/login/v3", Json{{"mobile", write(mobile)}}));
}

QCoro::Task<ApiResponse<BaseResponse>> getRegisterCode(QString mobile) {
  return envelope(postQuery("/api/public/sms/send/register", Json{{"mobile", write(mobile)}}));
}

QCoro::Task<ApiResponse<BaseResponse>> verification(int type, QString mobile, QString code) {
  // Here type changes the path alone: both checks are query posts with the same fields, and the
  // account goes under "mobile" either way.
  return envelope(postQuery(byEmail(type) ? "/api/loginEmailCheck" : "/api/newDevice/smsLogin",
                            Json{{"mobile", write(mobile)}, {"code", write(code)}}));
}

QCoro::Task<ApiResponse<BaseResponse>> getVerificationCode(int type, QString email,
                                                           QString mobile) {
  // The e-mail variant needs both the mobile and the address; the other one ignores the email
  // argument.
  if (byEmail(type)) {
    return envelope(get("/api/public/email/send/thirdLogin",
                        Json{{"mobile", write(mobile)}, {"email", write(email)}}));
  }
  return envelope(get("/api/public/mobile/newDevice", Json{{"mobile", write(mobile)}}));
}

QCoro::Task<BaseResponse> resetPsw(QString code, QString mobile, QString password, int type) {
  // Unlike smsLogin, both variants post a body, so only the path depends on type.
  return envelopeRecord(postBody(
      byEmail(type) ? "/api/user/email/reset/pwd" : "/api/user/recoverPwd",
      Json{{"mobile", write(mobile)}, {"code", write(code)}, {"password", write(password)}}));
}

QCoro::Task<BaseResponse> getResetCode(QString mobile) {
  return envelopeRecord(get("/api/public/reset/pwd/code", Json{{"mobile", write(mobile)}}));
}

QCoro::Task<ApiResponse<BaseResponse>> bindNewEmail(QString code, QString email,
                                                    QString unbindCode) {
  return envelope(postBody(
      "/api/user/email/binding",
      Json{{"code", write(code)}, {"email", write(email)}, {"unbindCode", write(unbindCode)}}));
}

QCoro::Task<ApiResponse<BaseResponse>> getEmailBindCode(int type, std::optional<QString> email) {
  // Here type 1 asks for the code that unbinds an address, and any other value for the code that
  // binds one; both are e-mail calls. The "email" key is put in even when the argument is none,
  // with whatever write gives for an empty optional.
  return envelope(get(byEmail(type) ? "/api/email/unbind/code" : "/api/email/binding/code",
                      Json{{"email", write(email)}}));
}

QCoro::Task<ApiResponse<BaseResponse>> checkOldEmail(QString code) {
  return envelope(postBody("/api/user/email/unbind/check", Json{{"code", write(code)}}));
}

QCoro::Task<BaseResponse> resetPw(RequestResetPw request, int type) {
  // The request's own toJson supplies the same fields to both variants; the e-mail one carries
  // them in the body, the other in the query.
  return envelopeRecord(byEmail(type) ? postBody("/api/user/email/update/pwd", request.toJson())
                                      : postQuery("/api/user/resetPwd", request.toJson()));
}

QCoro::Task<BaseResponse> getForgetCode(int type, QString mobile) {
  // The e-mail variant sends no fields at all, so mobile matters only when type is not 1.
  return envelopeRecord(
      byEmail(type) ? get("/api/update/pwd/email/code")
                    : postQuery("/api/user/sms/send/reset", Json{{"mobile", write(mobile)}}));
}

QCoro::Task<ApiResponse<Json>> getClientLoginHistory(QString uldId) {
  // The page is fixed, so a device with more than 10 entries shows only those of page 1. The reply
  // stays a Json map instead of becoming a record.
  return api_result::decodedMap(
      get("/api/user/login/device/detail/page",
          Json{{"uldId", write(uldId)}, {"pageNum", 1}, {"pageSize", 10}}));
}

QCoro::Task<ApiResponse<Json>> getUserClientList() {
  return api_result::decodedMap(
      get("/api/user/login/device/page", Json{{"pageNum", 1}, {"pageSize", 10}}));
}

QCoro::Task<ApiResponse<BaseResponse>> removeTrustDevice(QString id) {
  // The service's path has two slashes after "api".
  return envelope(postBody("/api//user/login/device/remove", Json{{"id", write(id)}}));
}

QCoro::Task<ApiResponse<BaseResponse>> modifySecurityCode(int codeType, QString code,
                                                          QString securityCode) {
  // codeType goes out as the number given, without a range check. code and securityCode are both
  // QStrings, so exchanging them at a call site compiles silently.
  return envelope(postBody(
      "/api/user/securityCode",
      Json{{"codeType", codeType}, {"securityCode", write(securityCode)}, {"code", write(code)}}));
}

QCoro::Task<ApiResponse<BaseResponse>> getMobileSecurityCode(int type) {
  return envelope(get(byEmail(type) ? "/api/email/securityCode" : "/api/mobile/securityCode"));
}

QCoro::Task<ApiResponse<BaseResponse>> setVerification(int status, QString code) {
  // Status is reduced to 0 or 1 before sending: 0 stays 0, while 2 or -1 both become 1.
  return envelope(
      postBody("/api/user/second/verify/status",
               Json{{"secondVerifyStatus", status != 0 ? 1 : 0}, {"code", write(code)}}));
}

QCoro::Task<ApiResponse<BaseResponse>> getSetVerificationCode(int type, int status) {
  // Zero asks for the code to open the verification and anything else for the code to close it,
  // the same split setVerification makes, so both calls should get the same status. For example,
  // type 1 with status 0 gives the e-mail open path, and type 2 with status 1 the SMS close path.
  const bool close = status != 0;
  const char* path =
      byEmail(type)
          ? (close ? "/api/email/second/verify/close/code" : "/api/email/second/verify/open/code")
          : (close ? "/api/sms/second/verify/close/code" : "/api/sms/second/verify/open/code");
  return envelope(get(path));
}

QCoro::Task<ApiResponse<Json>> getLogEventsData(
    int pageNum, int pageSize, std::optional<QString> endTime, std::optional<QString> ipAddr,
    std::optional<QString> loginType, std::optional<QString> mac, std::optional<QString> os,
    std::optional<QString> startTime) {
  // All eight keys are present whatever filters are set. The parameters run endTime first and
  // startTime last, all of one type, so a mixed-up order at a call site is not caught by the
  // compiler.
  return api_result::decodedMap(
      get("/api/user/login/info/page", Json{
                                           {"pageNum", pageNum},
                                           {"pageSize", pageSize},
                                           {"loginType", write(loginType)},
                                           {"ipAddr", write(ipAddr)},
                                           {"os", write(os)},
                                           {"mac", write(mac)},
                                           {"startTime", write(startTime)},
                                           {"endTime", write(endTime)},
                                       }));
}

QCoro::Task<ApiResponse<BaseResponse>> getHelpContent() {
  // A lambda replaces the usual BaseResponse::fromJson because the "data" value is picked out here
  // and passed to the record separately.
  return api_result::response<BaseResponse>(
      get("/api/help/get/helpContent", Json{{"type", 1}}), [](const Json& body) {
        return BaseResponse::fromJsonData(body, json_reader::any(body, "data"));
      });
}

}  // namespace user_module
