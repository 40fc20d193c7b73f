/*
 * Turns the new-device login verification on or off after confirming a code sent to the account's
 * email or phone. The constructor builds the form around _code, which the code field fills and
 * whose validity enables the submit button. Requesting a code and submitting it are separate tasks
 * that use the same status, and that status is the value to be stored, not the present one. A
 * successful submit updates the session record, which the settings panel listens to, and closes
 * the dialog with true.
 */
#include "screen/user/verification_config_dialog.h"

#include <QVBoxLayout>

#include "commons/network/request/utils/user_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/code_varno_text_field.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/user/account/account_flow.h"

namespace {

constexpr int kVerificationConfigDialogFieldWidth = 300;

// Used for both ways of closing, so the dialog has to be shown under this same tag.
const QString kVerificationConfigDialogTag = QString::fromLatin1(VerificationConfigDialog::tag);

// The flag picks the consequences to warn about, with the gravest one in red: clearing the trusted
// devices when turning off, signing out other clients when turning on.
QWidget* explanation(bool turningOff) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  const VarnoTextStyle grey{QColor::fromRgba(0xFF999999), 12};
  const VarnoTextStyle red{QColor::fromRgba(VarnoColors::danger), 12};
  column->addWidget(account_widgets::text(QStringLiteral("开关说明："), grey));
  if (turningOff) {
    column->addWidget(
        account_widgets::text(QStringLiteral("1、关闭开关需要进行一次验证码验证；"), grey));
    column->addWidget(
        account_widgets::text(QStringLiteral("2、关闭开关后，您的账号在任何设备上登录将不需要进行二"
                                             "次验证，历史信任设备数据被清空，为"
                                             "了您的账号安全，请谨慎操作！"),
                              red));
  } else {
    column->addWidget(
        account_widgets::text(QStringLiteral("1、开启开关需要进行一次验证码验证；"), grey));
    column->addWidget(account_widgets::text(
        QStringLiteral("2、开启开关后，您的账号在新设备上首次登录需要进行二次验证；"), grey));
    column->addWidget(account_widgets::text(
        QStringLiteral("3、开启开关后，本账号在其他客户端会立即下线，请谨慎操作。"), red));
    column->addWidget(account_widgets::text(QString(), grey));
  }
  return box;
}

}  // namespace

VerificationConfigDialog::VerificationConfigDialog(ProviderContainer& container, int channel,
                                                   QString mobile, QString email, int status,
                                                   QWidget* parent)
    : QWidget(parent), _container(container), _channel(channel), _status(status) {
  // Status 1 is the stored value for "off", so it labels the action as closing; any other value
  // labels it as opening.
  const QString action = _status == 1 ? QStringLiteral("关闭") : QStringLiteral("开启");
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(30, 0, 30, 24);
  column->setSpacing(12);

  column->addWidget(account_widgets::text(action + QStringLiteral("新设备登录验证"),
                                          {QColor::fromRgba(VarnoColors::textDark), 20, true},
                                          QStringLiteral("heading")));
  // Channel 1 shows the email, any other value the phone. The same number is sent with the code
  // request, so the address shown is the one for the channel asked for.
  column->addWidget(_channel == 1
                        ? account_widgets::addressBlock(QStringLiteral("邮箱验证"), email)
                        : account_widgets::addressBlock(QStringLiteral("手机验证"), mobile));

  // The change callback uses _submit, which is created just below, so it must not run before the
  // constructor has got that far.
  column->addWidget(account_widgets::codeField(
      account_widgets::fieldOptions(QStringLiteral("请输入6位数字验证码"),
                                    kVerificationConfigDialogFieldWidth, &_code,
                                    [this] { _submit->setDisabledState(!_code.valid); }),
      [this] { return _getVerificationCode(); }));

  _submit = account_widgets::submitButton(
      action, [this] { return _verification(); }, QStringLiteral("submit"),
      kVerificationConfigDialogFieldWidth);
  column->addWidget(_submit, 0, Qt::AlignHCenter);
  column->addStretch();
  column->addWidget(explanation(_status == 1));

  account_widgets::fill(this, account_widgets::settingsFrame(body, [] {
                          account_flow::dismiss(kVerificationConfigDialogTag, false);
                        }));
}

// Not a coroutine itself: it passes on the task of sendCode(), and the bool is that task's result.
QCoro::Task<bool> VerificationConfigDialog::_getVerificationCode() {
  const int channel = _channel;
  return account_flow::sendCode(user_module::getSetVerificationCode(channel, _status),
                                account_flow::noticeCodeSent(channel));
}

QCoro::Task<void> VerificationConfigDialog::_verification() {
  // Everything needed after the wait is copied first, because the dialog may be gone when the
  // reply arrives; past the co_await no member is touched. The container itself must still exist
  // then.
  ProviderContainer* container = &_container;
  const int status = _status;
  const QString code = _code.text;
  DialogService::instance().showLoading(QStringLiteral("正在验证..."));
  try {
    auto request = user_module::setVerification(status, code);
    const ApiResponse<BaseResponse> response = co_await std::move(request);
    // Comes before the session update, so a throw here or from the request leaves the record as it
    // was and skips the dismissal.
    account_flow::requireEnvelope(response);
    // Writes the accepted status into the session: 1 makes the settings panel show the switch as
    // off, 0 as on.
    container->read<UserDataNotifier>().updateUserData(Json{{"secondVerifyStatus", status}});
    account_flow::dismiss(kVerificationConfigDialogTag, true);
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  // Placed after the handler, which catches everything, so the overlay is closed after success and
  // failure alike.
  DialogService::instance().closeLoading();
}
