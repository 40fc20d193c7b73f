#include "screen/user/account/account_register.h"

#include <QPointer>
#include <QVBoxLayout>

#include "commons/network/request/utils/user_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/code_varno_text_field.h"
#include "commons/widgets/varno_text_field/mobile_varno_text_field.h"
#include "commons/widgets/varno_text_field/password_varno_text_field.h"
#include "screen/dialog/confirmation/login_agreement_confirmation_dialog.h"
#include "screen/user/account/account_flow.h"
#include "screen/user/account/account_pages.h"
#include "screen/user/account/account_widgets.h"
#include "screen/user/account_dialogs.h"
#include "screen/user/login_dialog.h"

namespace {

using namespace std::chrono_literals;

constexpr int kFieldWidth = 340;

// Back to the login form, whose builder the application installed.
void backToLogin() {
  account_flow::dismiss(account_dialogs::registerTag);
  login_dialog::show();
}

}  // namespace

AccountRegister::AccountRegister(QWidget* parent) : QWidget(parent) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(50, 0, 50, 24);
  column->setSpacing(10);

  column->addWidget(account_widgets::text(QStringLiteral("请使用手机号注册"),
                                          {QColor::fromRgba(VarnoColors::textDark), 22, true}));
  column->addWidget(account_widgets::text(QStringLiteral("密码必须是8-20位包含大小写英文字母、数字组合"),
                                          {QColor::fromRgba(VarnoColors::textGrey), 12}));
  auto* warning = account_widgets::banner(QStringLiteral("warning"));
  warning->setText(QStringLiteral("请勿使用接码平台注册"));
  warning->show();
  column->addWidget(warning);

  VarnoTextFieldOptions mobileOptions;
  mobileOptions.hint = QStringLiteral("请输入手机号");
  mobileOptions.width = kFieldWidth;
  mobileOptions.clearIcon = VarnoTextField::standardClearIcon;
  mobileOptions.onChanged = [this](bool valid, const QString& text) {
    _mobile = text;
    _mobileValid = valid;
    refresh();
  };
  auto* mobile = new MobileVarnoTextField(mobileOptions);
  mobile->setObjectName(QStringLiteral("mobile"));
  column->addWidget(mobile);

  VarnoTextFieldOptions codeOptions;
  codeOptions.hint = QStringLiteral("请输入6位数字验证码");
  codeOptions.width = kFieldWidth;
  codeOptions.onChanged = [this](bool valid, const QString& text) {
    _code = text;
    _codeValid = valid;
    refresh();
  };
  auto* code = new CodeVarnoTextField(codeOptions, QStringLiteral("获取验证码"), 60s,
                                      [this] { return _getRegisterCode(); });
  code->setObjectName(QStringLiteral("code"));
  column->addWidget(code);

  VarnoTextFieldOptions passwordOptions;
  passwordOptions.hint = QStringLiteral("请输入密码");
  passwordOptions.width = kFieldWidth;
  passwordOptions.clearIcon = VarnoTextField::standardClearIcon;
  passwordOptions.onChanged = [this](bool valid, const QString& text) {
    _password = text;
    _passwordValid = valid;
    refresh();
  };
  auto* password = new PasswordVarnoTextField(passwordOptions, true);
  password->setObjectName(QStringLiteral("password"));
  column->addWidget(password);
  column->addStretch();

  _agreement = new account_widgets::AgreementCheck(
      {QStringLiteral("《隐私政策》"), account_pages::privacyPolicyUrl()},
      {QStringLiteral("《服务条款》"), account_pages::userAgreementUrl()},
      [this](bool value) { _agreed = value; });
  column->addWidget(_agreement);

  _registerButton = account_widgets::submitButton(
      QStringLiteral("注册"), [this] { return onRegisterPressed(); }, QStringLiteral("register"),
      kFieldWidth);
  column->addWidget(_registerButton, 0, Qt::AlignHCenter);
  column->addWidget(
      account_widgets::link(QStringLiteral("<返回登录"), backToLogin, QStringLiteral("backToLogin")),
      0, Qt::AlignHCenter);

  account_widgets::fill(this, account_widgets::accountFormFrame(body, [] {
                          account_flow::dismiss(account_dialogs::registerTag);
                        }));
}

void AccountRegister::refresh() {
  _registerButton->setDisabledState(!(_mobileValid && _codeValid && _passwordValid));
}

QCoro::Task<void> AccountRegister::onRegisterPressed() {
  const QPointer<AccountRegister> self(this);
  if (!_agreed) {
    auto asked = VarnoDialog::show([] { return new LoginAgreementConfirmationDialog(); },
                                   QString::fromLatin1(LoginAgreementConfirmationDialog::tag));
    const QVariant result = co_await std::move(asked);
    if (self == nullptr) co_return;
    if (account_flow::isTrue(result)) {
      _agreed = true;
      _agreement->setAgreed(true);
    }
  }
  if (!_agreed) co_return;
  auto registering = _register();
  co_await std::move(registering);
}

QCoro::Task<bool> AccountRegister::_getRegisterCode() {
  if (!_mobileValid) {
    account_flow::showNotify(QStringLiteral("请输入有效的电话号码"), NotifyKind::error);
    co_return false;
  }
  auto sending = account_flow::sendCode(user_module::getRegisterCode(_mobile), account_flow::toastCodeSent(0));
  co_return co_await std::move(sending);
}

QCoro::Task<void> AccountRegister::_register() {
  RequestRegister request{.code = _code, .mobile = _mobile, .password = _password};
  DialogService::instance().showLoading(QStringLiteral("注册中..."));
  try {
    auto registering = user_module::registerUser(std::move(request));
    const ApiResponse<BaseResponse> response = co_await std::move(registering);
    account_flow::requireEnvelope(response);
    account_flow::showToast(QStringLiteral("注册成功。"), true);
    backToLogin();
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  DialogService::instance().closeLoading();
}
