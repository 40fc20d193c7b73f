/*
 * Lets the user set a security code after proving themselves with a code sent by e-mail or mobile.
 * The constructor picks the channel from the session's user record, and that choice decides the
 * address shown, the hint and both requests. The three fields write their text and validity into
 * FieldState members and call refresh, which enables the submit button when they are all valid.
 * Submitting compares the two entries once more, sends the request under a loading overlay and
 * closes the dialog on success.
 */
#include "screen/user/security_code_dialog.h"

#include <QVBoxLayout>

#include "commons/network/request/utils/user_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/code_varno_text_field.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/user/account/account_flow.h"

namespace {

constexpr int kSecurityCodeDialogFieldWidth = 300;

// Held at file level so that the close handler and the submitting coroutine can dismiss the dialog
// without touching the object.
const QString kSecurityCodeDialogTag = QString::fromLatin1(SecurityCodeDialog::tag);

// The anchors make the rule cover the whole text: "a1B2c3" passes, while "12345", "1234567" and
// "12-456" do not.
ValidationRule securityCodeRule() {
  return ValidationRule::pattern(QStringLiteral("^[0-9a-zA-Z]{6}$"),
                                 QStringLiteral("安全码必须为6位数字或字母"));
}

QWidget* instructions() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("instructions"));
  box->setAttribute(Qt::WA_StyledBackground);
  // The selector limits the background and the rounded corners to the box itself; without it the
  // labels inside would inherit them.
  box->setStyleSheet(QStringLiteral("#instructions { background: #F4F4F8; border-radius: 6px; }"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(10, 8, 10, 8);
  column->setSpacing(4);
  for (const QString& line :
       {QStringLiteral("安全密码使用说明:"),
        QStringLiteral("1、默认账号注册后没有安全码，需要自己在本页面进行重置和修改；"),
        QStringLiteral(
            "2、安全密码由6位数字或字母组成，请牢记你的安全密码，切勿将安全密码泄露给他人，避免你的"
            "云手机被盗而造成财产损失；"),
        QStringLiteral("3、当前安全密码所应用的功能：【授权云手机需要安全码验证】、【转移云手机需要"
                       "安全码验证】"
                       "。")}) {
    column->addWidget(account_widgets::text(line, {QColor::fromRgba(0xFF999999), 11}));
  }
  return box;
}

}  // namespace

SecurityCodeDialog::SecurityCodeDialog(ProviderContainer& container, QWidget* parent)
    : QWidget(parent) {
  const std::optional<UserInfoData>& record = container.read<UserDataNotifier>().state().data;
  if (record) {
    _mobile = record->mobile.value_or(QString());
    _email = record->email.value_or(QString());
    // E-mail needs both the flag and an address: a record with the flag at 1 but no address falls
    // back to 0, the mobile. Without a record the channel stays 0 and the address is empty. The
    // choice is made once, so a later change of the record does not alter an open dialog.
    _channel = record->isCheckEmail == 1 && !_email.isEmpty() ? 1 : 0;
  }

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(30, 0, 30, 24);
  column->setSpacing(10);

  column->addWidget(_channel == 1
                        ? account_widgets::addressBlock(QStringLiteral("邮箱验证"), _email)
                        : account_widgets::addressBlock(QStringLiteral("手机验证"), _mobile));

  // refresh uses _submit, which is created further down, so the fields must not report a change
  // before the constructor gets there.
  const auto redraw = [this] { refresh(); };
  column->addWidget(account_widgets::codeField(
      account_widgets::fieldOptions(
          _channel == 1 ? QStringLiteral("请输入邮箱验证码") : QStringLiteral("请输入手机验证码"),
          kSecurityCodeDialogFieldWidth, &_code, redraw),
      [this] { return _getSecurityCode(); }));

  VarnoTextFieldOptions securityOptions = account_widgets::fieldOptions(
      QStringLiteral("请输入安全码"), kSecurityCodeDialogFieldWidth, &_securityCode, redraw);
  securityOptions.validationRules = {securityCodeRule()};
  auto* securityCode = new NormalVarnoTextField(securityOptions);
  securityCode->setObjectName(QStringLiteral("securityCode"));
  column->addWidget(securityCode);

  VarnoTextFieldOptions confirmOptions = account_widgets::fieldOptions(
      QStringLiteral("请再次输入安全码"), kSecurityCodeDialogFieldWidth, &_confirmation, redraw);
  // The comparison takes a function, not a string, so it reads the first entry at the time of the
  // check and not the empty text of now.
  confirmOptions.validationRules = {
      securityCodeRule(), account_widgets::sameAs([this] { return _securityCode.text; },
                                                  QStringLiteral("两次输入的安全码不一致"))};
  auto* confirmation = new NormalVarnoTextField(confirmOptions);
  confirmation->setObjectName(QStringLiteral("confirmation"));
  column->addWidget(confirmation);

  column->addWidget(instructions());
  column->addStretch();

  _submit = account_widgets::submitButton(
      QStringLiteral("设置安全码"), [this] { return _modifySecurityCode(); },
      QStringLiteral("submit"), 140);
  _submit->setFixedHeight(32);
  column->addWidget(_submit, 0, Qt::AlignHCenter);

  VarnoDialogBoxOptions options;
  options.title = QStringLiteral("安全码管理");
  options.onClose = [] { account_flow::dismiss(kSecurityCodeDialogTag); };
  account_widgets::fill(this, new VarnoDialogBox(360, 540, body, options));
}

// Validity comes from the fields' own rules; this only combines the three results, so one invalid
// field keeps the button disabled.
void SecurityCodeDialog::refresh() {
  _submit->setDisabledState(!(_code.valid && _securityCode.valid && _confirmation.valid));
}

// Not a coroutine itself: it passes on the task that sendCode returns. The request and the notice
// get the same channel, so the notice names the way the code was really asked for.
QCoro::Task<bool> SecurityCodeDialog::_getSecurityCode() {
  const int channel = _channel;
  return account_flow::sendCode(user_module::getMobileSecurityCode(channel),
                                account_flow::noticeCodeSent(channel));
}

QCoro::Task<void> SecurityCodeDialog::_modifySecurityCode() {
  // The confirmation is checked when it is edited, so its flag can be out of date if the first
  // entry was changed afterwards. Comparing the texts here stops a mismatch before anything is
  // sent.
  if (_securityCode.text != _confirmation.text) {
    account_flow::showNotify(QStringLiteral("两次输入的安全码不一致"), NotifyKind::error);
    co_return;
  }
  // Copied before the wait, because the dialog may be closed while the request runs. After
  // co_await nothing here reads a member.
  const int channel = _channel;
  const QString code = _code.text;
  const QString securityCode = _securityCode.text;
  DialogService::instance().showLoading(QStringLiteral("正在设置安全码..."));
  try {
    auto request = user_module::modifySecurityCode(channel, code, securityCode);
    const ApiResponse<BaseResponse> response = co_await std::move(request);
    // The success message and the dismissal are reached only if this returns without throwing.
    // Otherwise the failure is shown and the dialog stays open with what was typed.
    account_flow::requireEnvelope(response);
    account_flow::showToast(QStringLiteral("安全码设置成功"), std::nullopt);
    account_flow::dismiss(kSecurityCodeDialogTag);
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  // Placed after the try block so that the overlay closes on success and on failure alike.
  DialogService::instance().closeLoading();
}
