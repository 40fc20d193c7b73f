#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"

class NormalVarnoTextField;
class QLabel;
class VarnoLocalCaptcha;
class VarnoLocalCaptchaController;
class VarnoTextButton;

// The parts the two redemption pages share: the picture captcha with its field and the link
// that draws a new one, and the redemption step with its toasts.
namespace exchange_form {

// The captcha field ("请输入验证码").
NormalVarnoTextField* captchaField(int width, int height, QWidget* parent);
// The captcha picture (4 characters, 130 × 46, valid for 600 s, case ignored); a tap draws a
// new one.
VarnoLocalCaptcha* captchaPicture(VarnoLocalCaptchaController* controller, QWidget* parent);
// "看不清？点击重新换一张试试！", which draws a new captcha.
QLabel* refreshLink(VarnoLocalCaptchaController* controller, QWidget* parent);
// The primary button "确认兑换".
VarnoTextButton* submitButton(std::function<QCoro::Task<void>()> onPressed,
                              std::optional<int> width, QWidget* parent);
// A bold heading.
QLabel* heading(const QString& text, QWidget* parent);

// Whether the typed captcha (trimmed) is the one drawn and still valid.
bool captchaAccepted(const VarnoLocalCaptchaController* controller, const QString& typed);

// Runs a redemption under the loading overlay "正在兑换...": code 200 shows "兑换成功" and
// answers true; another answer shows "兑换失败" (+ "：" and the server's message), an error
// "内部错误: " and its text.
QCoro::Task<bool> redeem(std::function<QCoro::Task<ApiResponse<BaseResponse>>()> request);

}  // namespace exchange_form
