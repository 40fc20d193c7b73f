/*
 * Supplies the captcha widgets and the redemption step used by the redemption forms. The captcha's
 * state sits in the controller that the caller passes in: the picture and the link refresh it, and
 * captchaAccepted checks against it. redeem is independent of the captcha, so a form has to check
 * that first.
 */
#include "screen/purchase/page/exchange/exchange_form.h"

#include <QLabel>
#include <exception>

#include "commons/utils/overlay_actions.h"
#include "commons/widgets/link_text.h"
#include "commons/widgets/varno_local_captcha.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"

namespace exchange_form {

NormalVarnoTextField* captchaField(int width, int height, QWidget* parent) {
  VarnoTextFieldOptions options;
  options.hint = QStringLiteral("请输入验证码");
  options.width = width;
  options.height = height;
  options.clearIcon = VarnoTextField::standardClearIcon;
  return new NormalVarnoTextField(std::move(options), parent);
}

VarnoLocalCaptcha* captchaPicture(VarnoLocalCaptchaController* controller, QWidget* parent) {
  auto* picture = new VarnoLocalCaptcha(controller, {}, parent);
  // With the controller as receiver, Qt drops the connection when either object is destroyed.
  QObject::connect(picture, &VarnoLocalCaptcha::tapped, controller,
                   &VarnoLocalCaptchaController::refresh);
  return picture;
}

QLabel* refreshLink(VarnoLocalCaptchaController* controller, QWidget* parent) {
  // The link holds a plain callback with no receiver object, so the guarded pointer is what tells
  // it that the controller is gone.
  const QPointer<VarnoLocalCaptchaController> target = controller;
  return new LinkText(
      QStringLiteral("看不清？点击重新换一张试试！"), QColor(0xFF5F2FF9), 12,
      [target] {
        if (target) target->refresh();
      },
      parent);
}

VarnoTextButton* submitButton(std::function<QCoro::Task<void>()> onPressed,
                              std::optional<int> width, QWidget* parent) {
  return new VarnoTextButton(QStringLiteral("确认兑换"),
                             {.onPressedAsync = std::move(onPressed), .width = width, .height = 36},
                             parent);
}

QLabel* heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(varnoFont(16, QFont::Bold));
  label->setStyleSheet(QStringLiteral("color: #333333;"));
  return label;
}

bool captchaAccepted(const VarnoLocalCaptchaController* controller, const QString& typed) {
  // Surrounding spaces do not count. The check draws no new captcha; that is left to the caller.
  return controller->check(typed.trimmed()) == CaptchaCheck::valid;
}

// Takes a function, not a running task, so that the request starts under the overlay and an
// exception thrown while creating it is caught too. The parameter lives in the coroutine, which
// keeps the function's captures alive during the wait.
QCoro::Task<bool> redeem(std::function<QCoro::Task<ApiResponse<BaseResponse>>()> request) {
  overlay_actions::showLoading(QStringLiteral("正在兑换..."));
  bool redeemed = false;
  try {
    auto call = request();
    const ApiResponse<BaseResponse> answer = co_await std::move(call);
    if (answer.data && answer.data->isSuccess()) {
      overlay_actions::toast(QStringLiteral("兑换成功"), true);
      redeemed = true;
    } else {
      overlay_actions::toast(
          overlay_actions::failureText(QStringLiteral("兑换失败"),
                                       answer.data ? answer.data->msg : std::nullopt,
                                       overlay_actions::fullWidthColon, false),
          false);
    }
  } catch (const std::exception& error) {
    overlay_actions::toast(QStringLiteral("内部错误: ") + QString::fromUtf8(error.what()), false);
  }
  // Reached after a caught exception as well, with redeemed still false.
  overlay_actions::closeLoading();
  co_return redeemed;
}

}  // namespace exchange_form
