/*
 * Builds the registration form and runs its two requests. The fields write text and validity into
 * the three FieldState members and call refresh(), which enables the register button once all are
 * valid. A press goes through onRegisterPressed(), which first settles the agreement, then through
 * _register(), which sends the request and on success swaps this dialog for the login form. The
 * code request runs separately and needs only a valid mobile number.
 */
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
#include "provider/login_dialog.h"
#include "screen/user/account/account_flow.h"
#include "screen/user/account/account_pages.h"
#include "screen/user/account/account_widgets.h"
#include "screen/user/account_dialogs.h"

namespace {

constexpr int kAccountRegisterFieldWidth = 340;

// Back to the login form, whose builder the application installed.
void backToLogin() {
  // Dismisses the registration dialog before showing the login one. A free function without access
  // to the form, so _register() can call it after an await even if the widget is gone.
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
  column->addWidget(
      account_widgets::text(QStringLiteral("密码必须是8-20位包含大小写英文字母、数字组合"),
                            {QColor::fromRgba(VarnoColors::textGrey), 12}));
  auto* warning = account_widgets::banner(QStringLiteral("warning"));
  warning->setText(QStringLiteral("请勿使用接码平台注册"));
  warning->show();
  column->addWidget(warning);

  // Shared by the three fields. refresh() dereferences _registerButton, which is created further
  // down, so no field may report a change before the constructor has got that far.
  const auto redraw = [this] { refresh(); };
  auto* mobile = new MobileVarnoTextField(account_widgets::fieldOptions(
      QStringLiteral("请输入手机号"), kAccountRegisterFieldWidth, &_mobile, redraw, true));
  mobile->setObjectName(QStringLiteral("mobile"));
  column->addWidget(mobile);
  column->addWidget(account_widgets::codeField(
      account_widgets::fieldOptions(QStringLiteral("请输入6位数字验证码"),
                                    kAccountRegisterFieldWidth, &_code, redraw, true),
      [this] { return _getRegisterCode(); }));
  auto* password = new PasswordVarnoTextField(
      account_widgets::fieldOptions(QStringLiteral("请输入密码"), kAccountRegisterFieldWidth,
                                    &_password, redraw, true),
      true);
  password->setObjectName(QStringLiteral("password"));
  column->addWidget(password);
  column->addStretch();

  _agreement = new account_widgets::AgreementCheck(
      {QStringLiteral("《隐私政策》"), account_pages::privacyPolicyUrl()},
      {QStringLiteral("《服务条款》"), account_pages::userAgreementUrl()});
  column->addWidget(_agreement);

  _registerButton = account_widgets::submitButton(
      QStringLiteral("注册"), [this] { return onRegisterPressed(); }, QStringLiteral("register"),
      kAccountRegisterFieldWidth);
  column->addWidget(_registerButton, 0, Qt::AlignHCenter);
  column->addWidget(account_widgets::link(QStringLiteral("<返回登录"), backToLogin,
                                          QStringLiteral("backToLogin")),
                    0, Qt::AlignHCenter);

  account_widgets::fill(this, account_widgets::accountFormFrame(body, [] {
                          account_flow::dismiss(account_dialogs::registerTag);
                        }));
}

bool AccountRegister::agreed() const { return _agreement->agreed(); }

void AccountRegister::refresh() {
  // One invalid field is enough to disable the button: with mobile and code valid but the password
  // not, !(true && true && false) is true.
  _registerButton->setDisabledState(!(_mobile.valid && _code.valid && _password.valid));
}

QCoro::Task<void> AccountRegister::onRegisterPressed() {
  // The form can be destroyed while the agreement question is open, so the guard is taken before
  // the await and tested before any member is used again.
  const QPointer<AccountRegister> self(this);
  auto asking = _agreement->ensureAgreed();
  const bool agreed = co_await std::move(asking);
  // A refusal or a destroyed form ends here, with no request sent and no loading notice shown.
  if (!agreed || self == nullptr) co_return;
  auto registering = _register();
  co_await std::move(registering);
}

QCoro::Task<bool> AccountRegister::_getRegisterCode() {
  // Checked here because the code can be requested while the register button is still disabled.
  // Returning false tells the code field that nothing was sent.
  if (!_mobile.valid) {
    account_flow::showNotify(QStringLiteral("请输入有效的电话号码"), NotifyKind::error);
    co_return false;
  }
  auto sending = account_flow::sendCode(user_module::getRegisterCode(_mobile.text),
                                        account_flow::toastCodeSent(0));
  co_return co_await std::move(sending);
}

QCoro::Task<void> AccountRegister::_register() {
  // The typed values are copied into the request before the first suspension, and no member is
  // touched after it, so later edits or the end of the form do not affect a registration under
  // way.
  RequestRegister request{.code = _code.text, .mobile = _mobile.text, .password = _password.text};
  DialogService::instance().showLoading(QStringLiteral("注册中..."));
  try {
    auto registering = user_module::registerUser(std::move(request));
    const ApiResponse<BaseResponse> response = co_await std::move(registering);
    // If this check or the request throws, the success toast and backToLogin() are skipped, so the
    // form stays open with what was typed.
    account_flow::requireEnvelope(response);
    account_flow::showToast(QStringLiteral("注册成功。"), true);
    backToLogin();
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  // Placed after the catch so that success and failure both close the loading notice opened above.
  DialogService::instance().closeLoading();
}
