/*
 * Builds a password form that needs three valid fields: the received code, the new password and
 * its repetition. Each edit updates a shared field state and runs the same callback, which
 * recomputes whether the confirm button is enabled. Confirming compares the two passwords, sends
 * the reset request for the stored channel, and then runs the common steps that follow a password
 * change. Failures at either awaited step end in the same error display.
 */
#include "screen/user/forget_pw_screen.h"

#include <QVBoxLayout>

#include "commons/network/request/utils/user_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/code_varno_text_field.h"
#include "screen/user/account/account_flow.h"
#include "screen/user/account_dialogs.h"

namespace {

constexpr int kForgetPwScreenFieldWidth = 300;

}  // namespace

ForgetPWScreen::ForgetPWScreen(ProviderContainer& container, int channel, QString mobile,
                               QString email, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _channel(channel),
      _mobile(std::move(mobile)),
      _email(std::move(email)) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(30, 0, 30, 30);
  column->setSpacing(12);

  column->addWidget(account_widgets::text(QStringLiteral("您正在修改密码"),
                                          {QColor::fromRgba(VarnoColors::textDark), 22, true}));
  column->addWidget(account_widgets::text(QStringLiteral("请进行安全验证"),
                                          {QColor::fromRgba(VarnoColors::textGrey), 14}));
  // Channel 1 shows the e-mail address; any other value falls back to the mobile number.
  column->addWidget(_channel == 1
                        ? account_widgets::addressBlock(QStringLiteral("验证邮箱"), _email)
                        : account_widgets::addressBlock(QStringLiteral("验证手机"), _mobile));

  // One callback serves all three fields. It uses _confirm, which is created further down, so it
  // must not run before the constructor reaches that point.
  const auto redraw = [this] { refresh(); };
  column->addWidget(account_widgets::codeField(
      account_widgets::fieldOptions(QStringLiteral("请输入6位数字验证码"),
                                    kForgetPwScreenFieldWidth, &_code, redraw),
      [this] { return _getForgetCode(); }));
  account_widgets::addNewPasswordFields(column, QStringLiteral("请输入密码"),
                                        QStringLiteral("请输入密码"), kForgetPwScreenFieldWidth,
                                        &_newPassword, &_confirmation, redraw);
  column->addStretch();

  _confirm = account_widgets::submitButton(
      QStringLiteral("确认修改"), [this] { return _resetPasswd(); }, QStringLiteral("confirm"),
      kForgetPwScreenFieldWidth);
  column->addWidget(_confirm, 0, Qt::AlignHCenter);

  account_widgets::fill(this, account_widgets::settingsFrame(body, [] {
                          account_flow::dismiss(account_dialogs::resetPasswordTag);
                        }));
}

void ForgetPWScreen::refresh() {
  // Validity is judged per field here; whether both passwords match is checked on submit.
  _confirm->setDisabledState(!(_code.valid && _newPassword.valid && _confirmation.valid));
}

QCoro::Task<bool> ForgetPWScreen::_getForgetCode() {
  const int channel = _channel;
  return account_flow::sendCode(user_module::getForgetCode(channel, _mobile),
                                account_flow::noticeCodeSent(channel));
}

QCoro::Task<void> ForgetPWScreen::_resetPasswd() {
  // Compared before any loading notice or request, so a mismatch returns with nothing to close and
  // nothing sent.
  if (_newPassword.text != _confirmation.text) {
    account_flow::showNotify(QStringLiteral("两次输入的密码不一致"), NotifyKind::error);
    co_return;
  }
  // Everything needed after the first await is held in locals, because the screen may be gone when
  // the reply arrives.
  ProviderContainer* container = &_container;
  RequestResetPw request{.code = _code.text, .password = _newPassword.text};
  const int channel = _channel;
  DialogService::instance().showLoading(QStringLiteral("正在修改密码..."));
  try {
    auto changing = user_module::resetPw(std::move(request), channel);
    const BaseResponse answer = co_await std::move(changing);
    account_flow::requireSuccess(answer);
    // Reached only when requireSuccess() did not throw, so a refused reset does not run the
    // follow-up steps.
    auto finishing = account_flow::finishPasswordChange(container);
    co_await std::move(finishing);
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  DialogService::instance().closeLoading();
}
