/*
 * Lays out the password reset form and runs its two requests, one for the code and one for the new
 * password. Edits land in the FieldState members through the change action from
 * account_widgets::fieldOptions, and refresh() then derives the banner and the confirm button from
 * them. The code has to be requested first: its answer sets _channel, which _resetPasswd() sends
 * along with the code. Both requests are coroutines that may outlast the widget, so they guard or
 * avoid `this` once they have been suspended.
 */
#include "screen/user/account/account_update_password.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "commons/network/model/json_reader.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/code_varno_text_field.h"
#include "commons/widgets/varno_text_field/mobile_varno_text_field.h"
#include "screen/user/account/account_flow.h"
#include "screen/user/account_dialogs.h"

namespace {

constexpr int kAccountUpdatePasswordFieldWidth = 340;

}  // namespace

AccountUpdatePassword::AccountUpdatePassword(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(50, 0, 50, 40);
  column->setSpacing(10);

  column->addWidget(account_widgets::text(QStringLiteral("修改密码"),
                                          {QColor::fromRgba(VarnoColors::textDark), 22, true}));
  column->addWidget(
      account_widgets::text(QStringLiteral("密码必须是8-20位包含大小写英文字母、数字组合"),
                            {QColor::fromRgba(VarnoColors::textGrey), 12}));
  _noticeBanner = account_widgets::banner(QStringLiteral("notice"));
  column->addWidget(account_widgets::bannerLine(_noticeBanner));

  const auto redraw = [this] { refresh(); };
  // A new number makes the notice stale, since it names where the code for the earlier number
  // went, so this field clears it instead of using the plain redraw.
  VarnoTextFieldOptions mobileOptions = account_widgets::fieldOptions(
      QStringLiteral("请输入手机号"), kAccountUpdatePasswordFieldWidth, &_mobile, [this] {
        _notice.clear();
        refresh();
      });
  auto* mobile = new MobileVarnoTextField(mobileOptions);
  mobile->setObjectName(QStringLiteral("mobile"));
  column->addWidget(mobile);

  column->addWidget(account_widgets::codeField(
      account_widgets::fieldOptions(QStringLiteral("请输入6位数字验证码"),
                                    kAccountUpdatePasswordFieldWidth, &_code, redraw),
      [this] { return _getResetCode(); }));
  account_widgets::addNewPasswordFields(
      column, QStringLiteral("请输入新密码"), QStringLiteral("请确认新密码"),
      kAccountUpdatePasswordFieldWidth, &_newPassword, &_confirmation, redraw);
  column->addStretch();

  // Created last, while refresh() dereferences it: no field may report a change before this
  // assignment.
  _confirm = account_widgets::submitButton(
      QStringLiteral("确认修改"), [this] { return _resetPasswd(); }, QStringLiteral("confirm"),
      kAccountUpdatePasswordFieldWidth);
  column->addWidget(_confirm, 0, Qt::AlignHCenter);

  account_widgets::fill(this, account_widgets::accountFormFrame(body, [] {
                          account_flow::dismiss(account_dialogs::resetPasswordTag, false);
                        }));
}

// Must run after each change to _notice or to a field's state, as neither updates the widgets by
// itself.
void AccountUpdatePassword::refresh() {
  _noticeBanner->setText(_notice);
  _noticeBanner->setVisible(!_notice.isEmpty());
  _confirm->setDisabledState(
      !(_mobile.valid && _code.valid && _newPassword.valid && _confirmation.valid));
}

QCoro::Task<bool> AccountUpdatePassword::_getResetCode() {
  // The form can be closed while the code is being sent, so the answer handler reaches it through
  // this pointer.
  const QPointer<AccountUpdatePassword> self(this);
  if (!_mobile.valid) {
    account_flow::showNotify(QStringLiteral("请输入有效的手机号码"), NotifyKind::error);
    co_return false;
  }
  _notice.clear();
  refresh();
  auto sending = account_flow::sendCode(
      user_module::getResetCode(_mobile.text), [self](const BaseResponse& answer) {
        const Json& payload = json_reader::requireObject(answer.data, "data");
        const int channel = account_flow::isOne(payload, "isCheckEmail") ? 1 : 0;
        const QString email = account_flow::textField(payload, "email").value_or(QString());
        if (self == nullptr) return;
        self->_channel = channel;
        if (channel == 1) self->_notice = QStringLiteral("验证码已发送至：") + email;
        self->refresh();
      });
  co_return co_await std::move(sending);
}

QCoro::Task<void> AccountUpdatePassword::_resetPasswd() {
  // Copied before the first suspension, so nothing below reads a member and later edits cannot
  // alter the request. The container itself must outlive the coroutine.
  ProviderContainer* container = &_container;
  const QString code = _code.text;
  const QString mobile = _mobile.text;
  const QString password = _newPassword.text;
  const int channel = _channel;
  DialogService::instance().showLoading(QStringLiteral("正在修改密码..."));
  try {
    auto request = user_module::resetPsw(code, mobile, password, channel);
    const BaseResponse answer = co_await std::move(request);
    // The result is not used, so an exception is what keeps a refused answer from reaching
    // finishPasswordChange.
    account_flow::requireSuccess(answer);
    auto finishing = account_flow::finishPasswordChange(container);
    co_await std::move(finishing);
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  // Placed after the try block so that the loading notice closes on success and on failure alike.
  DialogService::instance().closeLoading();
}
