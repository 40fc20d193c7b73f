/*
 * Builds the login form with its password and code tabs and runs the login of either. The fields
 * report their text and validity into members, from which refresh derives the tabs, the notice and
 * the button; onLoginPressed then picks the flow by _loginType. Changing the tab replaces the
 * fields and raises _fieldsGeneration, which silences the old ones. Both logins clear the session,
 * request a token, store it, load the user record and sync the devices, in this order. They copy
 * their input before the first wait, because the form may change or disappear meanwhile.
 */
#include "screen/user/account/account_login.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "commons/global.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/utils/assets.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/regexp_utils.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_combo_box.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/code_varno_text_field.h"
#include "commons/widgets/varno_text_field/mobile_varno_text_field.h"
#include "commons/widgets/varno_text_field/password_varno_text_field.h"
#include "provider/device_data_sync.h"
#include "provider/global_data.h"
#include "provider/login_dialog.h"
#include "provider/provider_container.h"
#include "provider/scheduled_task_starter.h"
#include "provider/user_data.h"
#include "screen/device/device_expire_confirmation_dialog.h"
#include "screen/user/account/account_flow.h"
#include "screen/user/account/account_pages.h"
#include "screen/user/account/account_widgets.h"
#include "screen/user/account_dialogs.h"

namespace {

constexpr int kAccountLoginFieldWidth = 340;
constexpr int kTabBarHeight = 3;

// The remembered passwords (account → password), oldest first.
std::vector<TextMap::Entry> rememberedPasswords() {
  const SettingValue value = Global::getPersistentData(QStringLiteral("rememberList"));
  const SharedTextMap* map = value.get<SharedTextMap>();
  // The entries are copied out, so the result does not depend on the stored setting; an unset list
  // gives an empty vector.
  return map != nullptr ? (*map)->entries() : std::vector<TextMap::Entry>{};
}

// An unknown account and an entry without a password both give an empty string, which
// onAccountChosen uses to empty the password field.
QString rememberedPassword(const QString& account) {
  for (const auto& [user, password] : rememberedPasswords()) {
    if (user == account) return password.value_or(QString());
  }
  return {};
}

VarnoCheckbox* settingBox(ProviderContainer& container, const QString& key, const QString& title) {
  ProviderContainer* owner = &container;
  auto* label = account_widgets::text(title, {QColor::fromRgba(VarnoColors::textGrey), 13});
  label->setWordWrap(false);
  // A toggle is stored at once, not at login. _userLogin reads the settings again when it
  // finishes, so the state of the boxes at that moment decides what is remembered.
  auto* box = new VarnoCheckbox(
      account_flow::settingFlag(key),
      [owner, key](bool value) { owner->read<GlobalDataNotifier>().setPersistentData(key, value); },
      label);
  box->setObjectName(key);
  return box;
}

}  // namespace

AccountTab::AccountTab(QString title, QWidget* parent)
    : TappableWidget(parent), _title(std::move(title)) {
  setCursor(Qt::PointingHandCursor);
  setObjectName(_title);
}

void AccountTab::setCurrent(bool current) {
  if (current == _current) return;
  _current = current;
  update();
}

QSize AccountTab::sizeHint() const {
  // Measured in bold even while the tab is drawn in normal weight, so the tab keeps its width when
  // it becomes current and its neighbour does not shift.
  const QFontMetrics metrics(varnoFont(16, QFont::Bold));
  return {metrics.horizontalAdvance(_title) + 8, metrics.height() + 10};
}

void AccountTab::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(varnoFont(16, _current ? QFont::Bold : QFont::Normal));
  painter.setPen(QColor::fromRgba(_current ? VarnoColors::textDark : VarnoColors::textGrey));
  // The text area ends 8 above the bottom, which keeps the 3 high bar of the current tab clear of
  // the letters.
  painter.drawText(QRect(0, 0, width(), height() - 8), Qt::AlignCenter, _title);
  if (_current) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(VarnoColors::accent));
    const qreal barWidth = 24;
    painter.drawRoundedRect(
        QRectF((width() - barWidth) / 2, height() - kTabBarHeight, barWidth, kTabBarHeight), 1.5,
        1.5);
  }
}

// Any value but 2 becomes 1, and switchTab accepts only these two, so the rest of the class can
// treat "not 1" as the code tab.
AccountLogin::AccountLogin(ProviderContainer& container, int loginType, QWidget* parent)
    : QWidget(parent), _container(container), _loginType(loginType == 2 ? 2 : 1) {
  const Json uuid = Global::deviceInfo.get("UUID");
  // A UUID that is missing or not a text leaves _deviceToken at its initial value; the password
  // login sends it either way.
  if (uuid.is_string()) _deviceToken = QString::fromStdString(uuid.get<std::string>());

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(50, 0, 50, 24);
  column->setSpacing(10);

  auto* brand = new QHBoxLayout;
  brand->setSpacing(8);
  auto* logo = new QLabel;
  const QPixmap logoImage(assets::resourcePath(QStringLiteral("assets/images/login_logo.png")));
  if (!logoImage.isNull()) logo->setPixmap(logoImage.scaledToHeight(26, Qt::SmoothTransformation));
  brand->addWidget(logo);
  auto* title = account_widgets::text(QStringLiteral("Veyra云手机"),
                                      {QColor::fromRgba(VarnoColors::textDark), 20, true});
  title->setWordWrap(false);
  brand->addWidget(title);
  brand->addStretch();
  column->addLayout(brand);

  auto* tabs = new QHBoxLayout;
  tabs->setSpacing(24);
  _passwordTab = new AccountTab(QStringLiteral("密码登录"));
  _codeTab = new AccountTab(QStringLiteral("验证码登录"));
  connect(_passwordTab, &TappableWidget::tapped, this, [this] { switchTab(1); });
  connect(_codeTab, &TappableWidget::tapped, this, [this] { switchTab(2); });
  tabs->addWidget(_passwordTab);
  tabs->addWidget(_codeTab);
  tabs->addStretch();
  column->addLayout(tabs);

  _notice = account_widgets::banner(QStringLiteral("codeNotice"));
  column->addWidget(account_widgets::bannerLine(_notice));

  // A slot for one widget: buildFields swaps the fields of the tabs here while the rest of the
  // form stays.
  _fieldsSlot = new QVBoxLayout;
  _fieldsSlot->setContentsMargins(0, 0, 0, 0);
  column->addLayout(_fieldsSlot);
  column->addStretch();

  _agreement = new account_widgets::AgreementCheck(
      {QStringLiteral("《用户协议》"), account_pages::userAgreementUrl()},
      {QStringLiteral("《隐私政策》"), account_pages::privacyPolicyUrl()});
  column->addWidget(_agreement);

  _loginButton = account_widgets::submitButton(
      QStringLiteral("登录"), [this] { return onLoginPressed(); }, QStringLiteral("login"),
      kAccountLoginFieldWidth);
  column->addWidget(_loginButton, 0, Qt::AlignHCenter);

  // The link captures the container, not the form, because its first step closes the dialog that
  // holds the form.
  ProviderContainer* owner = &_container;
  column->addWidget(account_widgets::link(
                        QStringLiteral("注册新账号"),
                        [owner] {
                          account_flow::dismiss(login_dialog::tag);
                          account_dialogs::showRegister(*owner);
                        },
                        QStringLiteral("register")),
                    0, Qt::AlignHCenter);

  // Leaving through the frame closes the dialog with false, while a completed password login
  // closes it with true, so the opener can tell them apart.
  account_widgets::fill(this, account_widgets::accountFormFrame(
                                  body, [] { account_flow::dismiss(login_dialog::tag, false); }));
  // Has to come last: buildFields fills _fieldsSlot and ends in refresh, which uses both tabs, the
  // notice and the login button.
  buildFields();
}

void AccountLogin::switchTab(int loginType) {
  // A tap on the current tab must not get through, as rebuilding the fields would throw away what
  // the user typed.
  if (loginType == _loginType || (loginType != 1 && loginType != 2)) return;
  _loginType = loginType;
  // Without this, the notice of an earlier code would show again on return to the code tab, above
  // an empty form.
  if (loginType == 2) _codeNotice.clear();
  buildFields();
}

void AccountLogin::buildFields() {
  if (_fields != nullptr) {
    // The fields of the other tab go; their reports stop with them.
    _fieldsSlot->removeWidget(_fields);
    _fields->hide();
    _fields->deleteLater();
    // deleteLater keeps the old widgets alive until the event loop runs. Their object names are
    // cleared so that a lookup by name meanwhile finds the new fields and not these.
    for (QWidget* child : _fields->findChildren<QWidget*>()) child->setObjectName(QString());
  }
  // Raised before the new fields are built, because they capture the number. Fields built under 3
  // fall silent once it is 4, so a late report from them cannot overwrite the members.
  ++_fieldsGeneration;
  _fields = _loginType == 1 ? passwordFields() : codeFields();
  _fieldsSlot->addWidget(_fields);
  refresh();
}

QWidget* AccountLogin::passwordFields() {
  auto* fields = new QWidget;
  auto* column = new QVBoxLayout(fields);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  const std::vector<TextMap::Entry> remembered = rememberedPasswords();
  QStringList accounts;
  // The stored list is oldest first, so it is walked backwards: A, B, C are offered as C, B, A
  // with C filled in. The password field below starts from the last entry, the same C; the two
  // choices must be changed together.
  for (auto it = remembered.rbegin(); it != remembered.rend(); ++it) accounts << it->first;
  VarnoComboBoxOptions comboOptions;
  comboOptions.items = accounts;
  if (!accounts.isEmpty()) comboOptions.text = accounts.first();
  const int generation = _fieldsGeneration;
  comboOptions.onChanged = [this, generation](bool valid, const QString& text) {
    if (generation == _fieldsGeneration) onAccountChosen(valid, text);
  };
  comboOptions.onRemove = [](QString entry) -> QCoro::Task<bool> {
    // The entry is written with its account but without a password, whereas a login with
    // "rememberMe" set writes both.
    Global::setPersistentData(QStringLiteral("userPassword"),
                              SettingValue::map({{QStringLiteral("user"), entry}}));
    co_return true;
  };
  // Eleven digits: a 1, then 3 to 9, then nine more. The formatters already keep out other
  // characters and a twelfth digit, which leaves short numbers and wrong beginnings for this rule
  // to reject.
  comboOptions.validationRules = {ValidationRule::pattern(QStringLiteral("^1[3-9][0-9]{9}$"),
                                                          QStringLiteral("请输入有效的手机号"))};
  comboOptions.inputFormatters = {FilteringTextInputFormatter::digitsOnly(),
                                  std::make_shared<LengthLimitingTextInputFormatter>(11)};
  comboOptions.width = kAccountLoginFieldWidth;
  auto* combo = new VarnoComboBox(comboOptions);
  combo->setObjectName(QStringLiteral("account"));
  combo->setMinimumHeight(60);
  column->addWidget(combo);

  // Kept as a member so that onAccountChosen can put in the remembered password when another
  // account is picked.
  _passwordController = new TextEditingController();
  VarnoTextFieldOptions passwordOptions;
  passwordOptions.controller = _passwordController;
  passwordOptions.hint = QStringLiteral("请输入密码");
  passwordOptions.width = kAccountLoginFieldWidth;
  passwordOptions.clearIcon = VarnoTextField::standardClearIcon;
  if (!remembered.empty()) passwordOptions.text = remembered.back().second.value_or(QString());
  passwordOptions.onChanged = [this, generation](bool valid, const QString& text) {
    // A report from fields that have been replaced is dropped before it touches _password or the
    // button.
    if (generation != _fieldsGeneration) return;
    _password = text;
    _passwordValid = valid;
    refresh();
  };
  auto* password = new PasswordVarnoTextField(passwordOptions);
  password->setObjectName(QStringLiteral("password"));
  column->addWidget(password);

  auto* options = new QHBoxLayout;
  options->setSpacing(16);
  options->addWidget(
      settingBox(_container, QStringLiteral("autoLogin"), QStringLiteral("自动登录")));
  options->addWidget(
      settingBox(_container, QStringLiteral("rememberMe"), QStringLiteral("记住密码")));
  options->addStretch();
  ProviderContainer* owner = &_container;
  options->addWidget(account_widgets::link(
      QStringLiteral("忘记密码"),
      [owner] {
        account_flow::dismiss(login_dialog::tag);
        account_dialogs::showResetPassword(*owner);
      },
      QStringLiteral("forgetPassword")));
  column->addLayout(options);
  return fields;
}

QWidget* AccountLogin::codeFields() {
  auto* fields = new QWidget;
  auto* column = new QVBoxLayout(fields);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  const int generation = _fieldsGeneration;
  VarnoTextFieldOptions mobileOptions;
  mobileOptions.hint = QStringLiteral("请输入手机号");
  mobileOptions.width = kAccountLoginFieldWidth;
  mobileOptions.clearIcon = VarnoTextField::standardClearIcon;
  mobileOptions.onChanged = [this, generation](bool valid, const QString& text) {
    if (generation != _fieldsGeneration) return;
    // The same members that the account box of the other tab fills, so refresh and the logins need
    // not know where the number came from.
    _account = text;
    _accountValid = valid;
    refresh();
  };
  auto* mobile = new MobileVarnoTextField(mobileOptions);
  mobile->setObjectName(QStringLiteral("mobile"));
  column->addWidget(mobile);

  VarnoTextFieldOptions codeOptions;
  codeOptions.hint = QStringLiteral("请输入6位数字验证码");
  codeOptions.width = kAccountLoginFieldWidth;
  codeOptions.onChanged = [this, generation](bool valid, const QString& text) {
    if (generation != _fieldsGeneration) return;
    _code = text;
    _codeValid = valid;
    refresh();
  };
  column->addWidget(
      account_widgets::codeField(std::move(codeOptions), [this] { return _getLoginCode(); }));
  return fields;
}

void AccountLogin::onAccountChosen(bool valid, const QString& account) {
  _account = account;
  _accountValid = valid;
  // Replaces the password of the account chosen before, and empties the field if none is
  // remembered. The account is stored first, so a report from the password field already meets the
  // new one.
  if (_passwordController != nullptr) _passwordController->setText(rememberedPassword(account));
  refresh();
}

bool AccountLogin::agreed() const { return _agreement->agreed(); }

void AccountLogin::refresh() {
  _passwordTab->setCurrent(_loginType == 1);
  _codeTab->setCurrent(_loginType == 2);
  // The notice belongs to the code tab; on the password tab its text is emptied as well as hidden.
  const bool showNotice = _loginType == 2 && !_codeNotice.isEmpty();
  _notice->setText(showNotice ? _codeNotice : QString());
  _notice->setVisible(showNotice);
  // Only the second field of the current tab counts: on the code tab a valid account with a valid
  // code is enough, whatever _passwordValid says. The agreement is not part of this, since
  // onLoginPressed asks for it.
  const bool ready = _accountValid && (_loginType == 1 ? _passwordValid : _codeValid);
  _loginButton->setDisabledState(!ready);
}

QCoro::Task<void> AccountLogin::onLoginPressed() {
  const QPointer<AccountLogin> self(this);
  auto asking = _agreement->ensureAgreed();
  const bool agreed = co_await std::move(asking);
  // The form may be destroyed while the question is open, so the guard is tested before any member
  // is read again. A refusal ends the attempt without a message.
  if (!agreed || self == nullptr) co_return;
  // Read after the wait, so the tab that is current now decides, not the one at the time of the
  // press.
  auto login = _loginType == 1 ? _userLogin() : _codeLogin();
  co_await std::move(login);
}

QCoro::Task<void> AccountLogin::_userLogin() {
  // From here on the flow works with these copies; after the first wait a member read through
  // `this` could hit a destroyed form or text typed later.
  ProviderContainer* container = &_container;
  const QPointer<AccountLogin> self(this);
  const QString account = _account;
  const QString password = _password;
  const QString deviceToken = _deviceToken;
  // Checked before switchUser, so a mistyped number does not cost the user the current session.
  if (!RegExpUtils::chinaPhoneNumber(account)) {
    account_flow::showToast(QStringLiteral("请输入正确的账号。"), false);
    co_return;
  }
  try {
    // The login dialog is this login's: the session it clears does not take it along.
    OverlayHost::instance().takeOutOfSession(this);
    auto clearing = container->read<UserDataNotifier>().switchUser();
    // The old session has to be cleared completely before the new token is stored, or the clearing
    // could wipe it.
    co_await std::move(clearing);
    DialogService::instance().showLoading(QStringLiteral("正在登录..."));
    auto request =
        user_module::login({.deviceToken = deviceToken, .mobile = account, .password = password});
    const BaseResponse answer = co_await std::move(request);
    // Handled before requireSuccess, which would turn code 110 into a failure toast. This branch
    // stores no token and returns early, past the last line of the method, so it closes the
    // loading overlay itself.
    if (answer.intCode() == 110) {
      DialogService::instance().closeLoading();
      account_flow::showNotify(QStringLiteral("新设备首次登录，请进行安全验证"),
                               NotifyKind::warning);
      if (answer.data.is_object()) {
        const std::optional<QString> mobile = account_flow::textField(answer.data, "mobile");
        const auto checkEmail = answer.data.find("isCheckEmail");
        // The typed password is handed over because the form that holds it closes next. A missing
        // "mobile" falls back to the account typed here, and an "isCheckEmail" that is no integer
        // becomes none.
        SecondVerifyTarget target{
            .isCheckEmail = checkEmail != answer.data.end() && checkEmail->is_number_integer()
                                ? std::optional<int>(checkEmail->get<int>())
                                : std::nullopt,
            .mobile = mobile.value_or(account),
            .email = account_flow::textField(answer.data, "email"),
            .password = password};
        account_dialogs::showVerification(*container, std::move(target));
      }
      account_flow::dismiss(login_dialog::tag);
      co_return;
    }
    // Comes before requireSuccess because that throws. Only a refusal by the service forgets the
    // token: a failed transfer throws at the co_await above and leaves it remembered.
    if (!answer.isSuccess()) account_flow::forgetToken(*container, account);
    account_flow::requireSuccess(answer);
    const std::optional<QString> token = account_flow::textField(answer.data, "token");
    // Must precede loadUserRecord, whose request is made with the token of the session.
    container->read<UserDataNotifier>().login({.token = token});
    account_flow::offerWeakPasswordNotice(*container, account, answer.data);
    auto loading = account_flow::loadUserRecord(container, account);
    // If this or the sync throws, the steps below are skipped: nothing new is remembered, and the
    // dialog stays open for another try.
    co_await std::move(loading);
    auto sync = container->read<DeviceDataSync>().syncDevicesData();
    co_await std::move(sync);
    // The guard yields null when the form was destroyed during the waits, where a plain `this`
    // would dangle.
    device_expire_confirmation_dialog::dealDeviceExpireConfirmation(self.data());
    // Token and password are stored only now, when the record and the devices have been loaded, so
    // a login that fails halfway is not remembered.
    if (account_flow::settingFlag(QStringLiteral("autoLogin"))) {
      account_flow::rememberToken(*container, account, token);
    }
    if (account_flow::settingFlag(QStringLiteral("rememberMe"))) {
      container->read<GlobalDataNotifier>().setPersistentData(
          QStringLiteral("userPassword"),
          SettingValue::map(
              {{QStringLiteral("user"), account}, {QStringLiteral("password"), password}}));
    }
    container->read<ScheduledTaskStarter>().startTask({ScheduledTask::activity});
    account_flow::dismiss(login_dialog::tag, true);
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  // Success and failure both end here, which also closes the overlay that loadUserRecord opened
  // and left.
  DialogService::instance().closeLoading();
}

// Follows the order of _userLogin without its check of the number, its branch for code 110 and its
// storing of token and password; the boxes for those two settings are on the password tab only.
QCoro::Task<void> AccountLogin::_codeLogin() {
  ProviderContainer* container = &_container;
  const QString account = _account;
  const QString code = _code;
  // Set by the last code request that succeeded, and sent along with the code.
  const int channel = _codeChannel;
  try {
    OverlayHost::instance().takeOutOfSession(this);
    auto clearing = container->read<UserDataNotifier>().switchUser();
    co_await std::move(clearing);
    DialogService::instance().showLoading(QStringLiteral("正在登录..."));
    auto request = user_module::smsLogin(account, code, channel);
    const BaseResponse answer = co_await std::move(request);
    // As in _userLogin, the token is forgotten before requireSuccess throws.
    if (!answer.isSuccess()) account_flow::forgetToken(*container, account);
    account_flow::requireSuccess(answer);
    container->read<UserDataNotifier>().login(
        {.token = account_flow::textField(answer.data, "token")});
    account_flow::offerWeakPasswordNotice(*container, account, answer.data);
    auto loading = account_flow::loadUserRecord(container, account);
    co_await std::move(loading);
    auto sync = container->read<DeviceDataSync>().syncDevicesData();
    co_await std::move(sync);
    account_flow::dismiss(login_dialog::tag);
    container->read<ScheduledTaskStarter>().startTask({ScheduledTask::activity});
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  DialogService::instance().closeLoading();
}

// Requests a code for the typed number and says whether it went out. An invalid number is turned
// away with a notice before any request is made.
QCoro::Task<bool> AccountLogin::_getLoginCode() {
  const QPointer<AccountLogin> self(this);
  if (!_accountValid) {
    account_flow::showNotify(QStringLiteral("请输入有效的手机号码"), NotifyKind::error);
    co_return false;
  }
  // Cleared up front, so that after a failed request no line claims that a code was sent.
  _codeNotice.clear();
  refresh();
  // The number can be edited while the request runs; the copy makes the notice name the one the
  // code was requested for.
  const QString account = _account;
  auto sending = account_flow::sendCode(
      user_module::smsLoginCode(account), [self, account](const BaseResponse& answer) {
        // The request can outlast the form. The answer then changes nothing here, but sendCode
        // still returns true.
        if (self == nullptr) return;
        // With "isCheckEmail" 1 the channel is 1 and the notice shows the answer's email; anything
        // else gives channel 0 and the phone number. An email missing on channel 1 leaves the end
        // of the notice empty.
        self->_codeChannel = account_flow::isOne(answer.data, "isCheckEmail") ? 1 : 0;
        const QString email = account_flow::textField(answer.data, "email").value_or(QString());
        self->_codeNotice =
            QStringLiteral("验证码已发送至：") + (self->_codeChannel == 1 ? email : account);
        self->refresh();
      });
  co_return co_await std::move(sending);
}
