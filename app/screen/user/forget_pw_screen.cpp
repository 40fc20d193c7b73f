#include "screen/user/forget_pw_screen.h"

#include <QVBoxLayout>

#include "commons/network/request/utils/user_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/code_varno_text_field.h"
#include "commons/widgets/varno_text_field/password_varno_text_field.h"
#include "screen/user/account/account_flow.h"
#include "screen/user/account/account_widgets.h"
#include "screen/user/account_dialogs.h"

namespace {

using namespace std::chrono_literals;

constexpr int kFieldWidth = 300;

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
  column->addWidget(_channel == 1 ? account_widgets::addressBlock(QStringLiteral("验证邮箱"), _email)
                                  : account_widgets::addressBlock(QStringLiteral("验证手机"), _mobile));

  VarnoTextFieldOptions codeOptions;
  codeOptions.hint = QStringLiteral("请输入6位数字验证码");
  codeOptions.width = kFieldWidth;
  codeOptions.onChanged = [this](bool valid, const QString& text) {
    _code = text;
    _codeValid = valid;
    refresh();
  };
  auto* code = new CodeVarnoTextField(codeOptions, QStringLiteral("获取验证码"), 60s,
                                      [this] { return _getForgetCode(); });
  code->setObjectName(QStringLiteral("code"));
  column->addWidget(code);

  VarnoTextFieldOptions newOptions;
  newOptions.hint = QStringLiteral("请输入密码");
  newOptions.width = kFieldWidth;
  newOptions.onChanged = [this](bool valid, const QString& text) {
    _newPassword = text;
    _newPasswordValid = valid;
    refresh();
  };
  auto* newPassword = new PasswordVarnoTextField(newOptions, true);
  newPassword->setObjectName(QStringLiteral("newPassword"));
  column->addWidget(newPassword);

  VarnoTextFieldOptions confirmOptions;
  confirmOptions.hint = QStringLiteral("请输入密码");
  confirmOptions.width = kFieldWidth;
  confirmOptions.validationRules = {account_widgets::sameAs(
      [this] { return _newPassword; }, QStringLiteral("两次输入的密码不一致"))};
  confirmOptions.onChanged = [this](bool valid, const QString& text) {
    _confirmation = text;
    _confirmationValid = valid;
    refresh();
  };
  auto* confirmation = new PasswordVarnoTextField(confirmOptions, true);
  confirmation->setObjectName(QStringLiteral("confirmation"));
  column->addWidget(confirmation);
  column->addStretch();

  _confirm = account_widgets::submitButton(
      QStringLiteral("确认修改"), [this] { return _resetPasswd(); }, QStringLiteral("confirm"),
      kFieldWidth);
  column->addWidget(_confirm, 0, Qt::AlignHCenter);

  account_widgets::fill(this, account_widgets::settingsFrame(body, [] {
                          account_flow::dismiss(account_dialogs::resetPasswordTag);
                        }));
}

void ForgetPWScreen::refresh() {
  _confirm->setDisabledState(!(_codeValid && _newPasswordValid && _confirmationValid));
}

QCoro::Task<bool> ForgetPWScreen::_getForgetCode() {
  const int channel = _channel;
  return account_flow::sendCode(user_module::getForgetCode(channel, _mobile), account_flow::noticeCodeSent(channel));
}

QCoro::Task<void> ForgetPWScreen::_resetPasswd() {
  if (_newPassword != _confirmation) {
    account_flow::showNotify(QStringLiteral("两次输入的密码不一致"), NotifyKind::error);
    co_return;
  }
  ProviderContainer* container = &_container;
  RequestResetPw request{.code = _code, .password = _newPassword};
  const int channel = _channel;
  DialogService::instance().showLoading(QStringLiteral("正在修改密码..."));
  try {
    auto changing = user_module::resetPw(std::move(request), channel);
    const BaseResponse answer = co_await std::move(changing);
    account_flow::requireSuccess(answer);
    auto finishing = account_flow::finishPasswordChange(container);
    co_await std::move(finishing);
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  DialogService::instance().closeLoading();
}
