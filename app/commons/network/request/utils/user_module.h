#pragma once

// The account calls of the service API. An argument `type` chooses the e-mail variant of a call
// when it is 1 and the mobile (SMS) variant otherwise. Passwords, codes and tokens travel in the
// query or body as the service expects; no result or log entry ever repeats them.

#include <QCoroTask>
#include <QString>
#include <optional>

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/pc_upgrade_response.h"
#include "commons/network/model/request_login.h"
#include "commons/network/model/request_register.h"
#include "commons/network/model/request_reset_pw.h"
#include "commons/network/model/user_info_response.h"

namespace user_module {

// The newest PC client for the configured channel.
QCoro::Task<ApiResponse<PcUpgradeInfoResponse>> getPcUpgradeInfo();
QCoro::Task<UserInfoResponse> userInfo();
QCoro::Task<ApiResponse<BaseResponse>> logout();

QCoro::Task<BaseResponse> smsLogin(QString mobile, QString code, int type);
QCoro::Task<BaseResponse> login(RequestLogin request);
// Registration ("register" itself is a reserved word of the language).
QCoro::Task<ApiResponse<BaseResponse>> registerUser(RequestRegister request);
QCoro::Task<ApiResponse<BaseResponse>> smsLoginCode(QString mobile);
QCoro::Task<ApiResponse<BaseResponse>> getRegisterCode(QString mobile);

// Second verification of a new device, and its code.
QCoro::Task<ApiResponse<BaseResponse>> verification(int type, QString mobile, QString code);
QCoro::Task<ApiResponse<BaseResponse>> getVerificationCode(int type, QString email, QString mobile);

// Password reset when logged out, and its code.
QCoro::Task<BaseResponse> resetPsw(QString code, QString mobile, QString password, int type);
QCoro::Task<BaseResponse> getResetCode(QString mobile);

// E-mail binding.
QCoro::Task<ApiResponse<BaseResponse>> bindNewEmail(QString code, QString email,
                                                    QString unbindCode);
QCoro::Task<ApiResponse<BaseResponse>> getEmailBindCode(
    int type, std::optional<QString> email = std::nullopt);
QCoro::Task<ApiResponse<BaseResponse>> checkOldEmail(QString code);

// Password change while logged in, and its code.
QCoro::Task<BaseResponse> resetPw(RequestResetPw request, int type);
QCoro::Task<BaseResponse> getForgetCode(int type, QString mobile);

// Trusted login devices (paged lists as received, first page of 10).
QCoro::Task<ApiResponse<Json>> getClientLoginHistory(QString uldId);
QCoro::Task<ApiResponse<Json>> getUserClientList();
QCoro::Task<ApiResponse<BaseResponse>> removeTrustDevice(QString id);

// Security code.
QCoro::Task<ApiResponse<BaseResponse>> modifySecurityCode(int codeType, QString code,
                                                          QString securityCode);
QCoro::Task<ApiResponse<BaseResponse>> getMobileSecurityCode(int type);

// Second verification switch: `status` is the value secondVerifyStatus is to take (0 turns
// the verification on; any other value is sent as 1).
QCoro::Task<ApiResponse<BaseResponse>> setVerification(int status, QString code);
QCoro::Task<ApiResponse<BaseResponse>> getSetVerificationCode(int type, int status);

// The log of login events; each filter may be none.
QCoro::Task<ApiResponse<Json>> getLogEventsData(
    int pageNum, int pageSize, std::optional<QString> endTime, std::optional<QString> ipAddr,
    std::optional<QString> loginType, std::optional<QString> mac, std::optional<QString> os,
    std::optional<QString> startTime);

// The help entries of the customer-service page.
QCoro::Task<ApiResponse<BaseResponse>> getHelpContent();

}  // namespace user_module
