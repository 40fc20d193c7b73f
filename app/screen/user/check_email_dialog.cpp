/*
 * Builds a dialog that has a code sent to the current address, checks the typed code and opens the
 * next dialog with the server's answer. The code field writes into the shared field state, and its
 * change callback enables the submit button once that state is valid. Submitting shows a loading
 * notice, awaits the check, and either moves on to the binding dialog or reports the failure and
 * leaves this one open.
 */
#include "screen/user/check_email_dialog.h"

#include <QVBoxLayout>

#include "commons/network/request/utils/user_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/code_varno_text_field.h"
#include "screen/user/account/account_flow.h"
#include "screen/user/bind_email_dialog.h"

namespace {

constexpr int kCheckEmailDialogFieldWidth = 300;

const QString kCheckEmailDialogTag = QString::fromLatin1(CheckEmailDialog::tag);

}  // namespace

CheckEmailDialog::CheckEmailDialog(ProviderContainer& container, QString email, QWidget* parent)
    : QWidget(parent), _container(container) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(30, 20, 30, 30);
  column->setSpacing(12);

  column->addWidget(account_widgets::text(QStringLiteral("现有邮箱验证"),
                                          {QColor::fromRgba(VarnoColors::textDark), 20, true}));
  column->addWidget(account_widgets::addressBlock(QStringLiteral("邮箱验证"), email));

  // The callback reads _verify when it runs, so the field can be built before the button; it must
  // not fire until the button exists.
  column->addWidget(account_widgets::codeField(
      account_widgets::fieldOptions(QStringLiteral("请输入6位数字验证码"),
                                    kCheckEmailDialogFieldWidth, &_code,
                                    [this] { _verify->setDisabledState(!_code.valid); }),
      [this] { return _getCheckEmailCode(); }));
  column->addStretch();

  _verify = account_widgets::submitButton(
      QStringLiteral("验证"), [this] { return _checkEmail(); }, QStringLiteral("verify"),
      kCheckEmailDialogFieldWidth);
  column->addWidget(_verify, 0, Qt::AlignHCenter);

  account_widgets::fill(this, account_widgets::headedFrame(QStringLiteral("旧邮箱验证"), body, [] {
                          account_flow::dismiss(kCheckEmailDialogTag);
                        }));
}

QCoro::Task<bool> CheckEmailDialog::_getCheckEmailCode() {
  return account_flow::sendCode(user_module::getEmailBindCode(1), account_flow::toastCodeSent(1));
}

QCoro::Task<void> CheckEmailDialog::_checkEmail() {
  // Container and code are copied out before the await, and nothing after it touches a member, so
  // the rest does not depend on this widget still existing.
  ProviderContainer* container = &_container;
  const QString code = _code.text;
  DialogService::instance().showLoading(QStringLiteral("正在验证原邮箱..."));
  try {
    auto request = user_module::checkOldEmail(code);
    const ApiResponse<BaseResponse> response = co_await std::move(request);
    const BaseResponse answer = account_flow::requireEnvelope(response);
    // A reply without the field passes an empty code on to the next dialog.
    const QString unbindCode =
        account_flow::textField(answer.data, "unbindCode").value_or(QString());
    DialogService::instance().show(
        [container, unbindCode] { return new BindEmailDialog(*container, unbindCode); },
        QString::fromLatin1(BindEmailDialog::tag));
    account_flow::dismiss(kCheckEmailDialogTag);
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  DialogService::instance().closeLoading();
}
