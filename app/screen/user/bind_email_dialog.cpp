/*
 * Builds the form that binds a new e-mail address and runs its two requests. The fields report
 * into _email and _code, and refresh() enables the bind button while both are valid.
 * _getBindEmailCode() requests a code for the address, and _bindEmail() sends that code, the
 * address and the unbind code given at construction. On success the session's record gets the new
 * address before the dialog is dismissed.
 */
#include "screen/user/bind_email_dialog.h"

#include <QVBoxLayout>

#include "commons/network/request/utils/user_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/code_varno_text_field.h"
#include "commons/widgets/varno_text_field/email_varno_text_field.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/user/account/account_flow.h"

namespace {

constexpr int kBindEmailDialogFieldWidth = 300;

// Used to dismiss the dialog, so it has to be the tag under which the dialog is shown.
const QString kBindEmailDialogTag = QString::fromLatin1(BindEmailDialog::tag);

}  // namespace

BindEmailDialog::BindEmailDialog(ProviderContainer& container, QString unbindCode, QWidget* parent)
    : QWidget(parent), _container(container), _unbindCode(std::move(unbindCode)) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(30, 20, 30, 30);
  column->setSpacing(12);

  column->addWidget(account_widgets::text(QStringLiteral("邮箱绑定"),
                                          {QColor::fromRgba(VarnoColors::textDark), 20, true}));
  column->addWidget(account_widgets::text(QStringLiteral("绑定新邮箱"),
                                          {QColor::fromRgba(VarnoColors::textGrey), 13}));

  // refresh() dereferences _bind, which is created after the fields, so it must not run before the
  // constructor has set it.
  const auto redraw = [this] { refresh(); };
  auto* email = new EmailVarnoTextField(account_widgets::fieldOptions(
      QStringLiteral("请输入邮箱"), kBindEmailDialogFieldWidth, &_email, redraw));
  email->setObjectName(QStringLiteral("email"));
  column->addWidget(email);
  column->addWidget(account_widgets::codeField(
      account_widgets::fieldOptions(QStringLiteral("请输入6位数字验证码"),
                                    kBindEmailDialogFieldWidth, &_code, redraw),
      [this] { return _getBindEmailCode(); }));
  column->addStretch();

  _bind = account_widgets::submitButton(
      QStringLiteral("绑定"), [this] { return _bindEmail(); }, QStringLiteral("bind"),
      kBindEmailDialogFieldWidth);
  column->addWidget(_bind, 0, Qt::AlignHCenter);

  account_widgets::fill(this, account_widgets::headedFrame(QStringLiteral("新邮箱绑定"), body, [] {
                          account_flow::dismiss(kBindEmailDialogTag);
                        }));
}

void BindEmailDialog::refresh() { _bind->setDisabledState(!(_email.valid && _code.valid)); }

QCoro::Task<bool> BindEmailDialog::_getBindEmailCode() {
  // The code button can be pressed with an unfinished address, so validity is checked here; false
  // reports that no code went out.
  if (!_email.valid) {
    account_flow::showNotify(QStringLiteral("请输入有效的邮箱"), NotifyKind::error);
    co_return false;
  }
  // The address is read before the wait and no member is used after it, so the form may close
  // meanwhile without a QPointer guard.
  auto sending = account_flow::sendCode(user_module::getEmailBindCode(0, _email.text),
                                        account_flow::toastCodeSent(1));
  co_return co_await std::move(sending);
}

QCoro::Task<void> BindEmailDialog::_bindEmail() {
  // Local copies keep the rest independent of the dialog, which can be closed during the request
  // and is dismissed below before the coroutine ends.
  ProviderContainer* container = &_container;
  const QString code = _code.text;
  const QString email = _email.text;
  const QString unbindCode = _unbindCode;
  DialogService::instance().showLoading(QStringLiteral("正在绑定新邮箱..."));
  try {
    auto request = user_module::bindNewEmail(code, email, unbindCode);
    const ApiResponse<BaseResponse> response = co_await std::move(request);
    // Has to come before the update: an exception here skips the record, the toast and the
    // dismissal, so after a refusal the dialog stays open for another try.
    account_flow::requireEnvelope(response);
    // Passes just the e-mail field, for listeners of UserDataNotifier to pick up.
    container->read<UserDataNotifier>().updateUserData(Json{{"email", email.toStdString()}});
    account_flow::showToast(QStringLiteral("新邮箱绑定成功"), true);
    account_flow::dismiss(kBindEmailDialogTag);
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  // Reached after success and after a handled failure, so the loading notice does not stay behind.
  DialogService::instance().closeLoading();
}
