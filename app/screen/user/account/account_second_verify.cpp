/*
 * Builds the form for the second login check and completes the login once the code is accepted.
 * showTarget() puts the channel and address of the current target on screen, at construction and
 * after each setTarget(). _verification() then works in a fixed order: switch the user, verify the
 * code, log in with the returned token, load the user record, sync the devices, and only then
 * store the token and close the dialog. An exception at any step skips the rest.
 */
#include "screen/user/account/account_second_verify.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "commons/network/request/utils/user_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/code_varno_text_field.h"
#include "provider/device_data_sync.h"
#include "provider/global_data.h"
#include "provider/provider_container.h"
#include "provider/scheduled_task_starter.h"
#include "provider/user_data.h"
#include "screen/user/account/account_flow.h"
#include "screen/user/account_dialogs.h"

namespace {

constexpr int kAccountSecondVerifyFieldWidth = 340;

}  // namespace

AccountSecondVerify::AccountSecondVerify(ProviderContainer& container, SecondVerifyTarget target,
                                         QWidget* parent)
    : QWidget(parent), _container(container), _target(std::move(target)) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(50, 10, 50, 40);
  column->setSpacing(12);

  column->addWidget(account_widgets::text(QStringLiteral("您正在新设备上登录"),
                                          {QColor::fromRgba(VarnoColors::textDark), 24, true}));
  column->addWidget(account_widgets::text(QStringLiteral("请进行第二次安全验证"),
                                          {QColor::fromRgba(VarnoColors::textGrey), 14}));
  column->addSpacing(20);

  // Created with empty texts, which showTarget() fills in at the end of the constructor. The
  // address label is looked up by its object name, so that name must stay in step with
  // addressBlock().
  _channel = account_widgets::addressBlock(QString(), QString());
  column->addWidget(_channel);
  _address = _channel->findChild<account_widgets::ElidedLabel*>(QStringLiteral("address"));

  // The change handler captures this and reads _verify when it runs, because the button is created
  // only after this field. No change may be reported before then.
  column->addWidget(account_widgets::codeField(
      account_widgets::fieldOptions(QStringLiteral("请输入6位数字验证码"),
                                    kAccountSecondVerifyFieldWidth, &_code,
                                    [this] { _verify->setDisabledState(!_code.valid); }),
      [this] { return _getVerificationCode(); }));
  column->addStretch();

  _verify = account_widgets::submitButton(
      QStringLiteral("验证"), [this] { return _verification(); }, QStringLiteral("verify"),
      kAccountSecondVerifyFieldWidth);
  column->addWidget(_verify, 0, Qt::AlignHCenter);

  account_widgets::fill(this, account_widgets::accountFormFrame(body, [] {
                          account_flow::dismiss(account_dialogs::verificationTag, false);
                        }));
  showTarget();
}

// Affects the labels and later code requests; a _verification() already running keeps the copy of
// the target it took at its start.
void AccountSecondVerify::setTarget(SecondVerifyTarget target) {
  _target = std::move(target);
  showTarget();
}

void AccountSecondVerify::showTarget() {
  auto* label = _channel->findChild<QLabel*>(QStringLiteral("channel"));
  label->setText(_target.byEmail() ? QStringLiteral("验证邮箱") : QStringLiteral("验证手机"));
  // On the e-mail channel a missing address shows as empty text and does not fall back to the
  // mobile number.
  _address->setText(_target.byEmail() ? _target.email.value_or(QString()) : _target.mobile);
}

QCoro::Task<bool> AccountSecondVerify::_getVerificationCode() {
  // The notice knows two channels, while the request gets the kind unchanged: a kind of 2 is sent
  // as 2 but announced as channel 0, like SMS.
  const int channel = _target.byEmail() ? 1 : 0;
  return account_flow::sendCode(
      user_module::getVerificationCode(_target.kind(), _target.email.value_or(QString()),
                                       _target.mobile),
      account_flow::noticeCodeSent(channel));
}

QCoro::Task<void> AccountSecondVerify::_verification() {
  // The container pointer, target and code are taken as locals before the first await, and no
  // member is used afterwards, so the form may be destroyed meanwhile. The container itself must
  // outlive the task.
  ProviderContainer* container = &_container;
  const SecondVerifyTarget target = _target;
  const QString code = _code.text;
  DialogService::instance().showLoading(QStringLiteral("正在验证..."));
  try {
    // Finishes before the code is submitted, so a rejected code does not undo the switch.
    auto clearing = container->read<UserDataNotifier>().switchUser();
    co_await std::move(clearing);
    auto request = user_module::verification(target.kind(), target.mobile, code);
    const ApiResponse<BaseResponse> response = co_await std::move(request);
    // An answer without data or without success drops the token kept for this mobile, and does so
    // before requireEnvelope() can throw. If the request itself throws, this is not reached and
    // the token stays.
    if (!response.data || !response.data->isSuccess()) {
      account_flow::forgetToken(*container, target.mobile);
    }
    const BaseResponse answer = account_flow::requireEnvelope(response);
    const std::optional<QString> token = account_flow::textField(answer.data, "token");
    // The session receives the token before the user record and devices are loaded below.
    container->read<UserDataNotifier>().login({.token = token});
    account_flow::offerWeakPasswordNotice(*container, target.mobile, answer.data);
    if (account_flow::settingFlag(QStringLiteral("rememberMe"))) {
      // Without a password this forgets the remembered one.
      container->read<GlobalDataNotifier>().setPersistentData(
          QStringLiteral("userPassword"),
          SettingValue::map({{QStringLiteral("user"), target.mobile},
                             {QStringLiteral("password"), target.password}}));
    }
    auto loading = account_flow::loadUserRecord(container, target.mobile);
    co_await std::move(loading);
    auto sync = container->read<DeviceDataSync>().syncDevicesData();
    co_await std::move(sync);
    // Reached only after the record and the device sync have gone through, so a failure in either
    // leaves the new token unstored for automatic login, although login() has already run.
    if (account_flow::settingFlag(QStringLiteral("autoLogin"))) {
      account_flow::rememberToken(*container, target.mobile, token);
    }
    container->read<ScheduledTaskStarter>().startTask({ScheduledTask::activity});
    // Closes the dialog on success only; after a failure it stays open for another attempt.
    account_flow::dismiss(account_dialogs::verificationTag);
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  DialogService::instance().closeLoading();
}
