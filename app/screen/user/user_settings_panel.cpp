/*
 * Builds the settings tab from the stored session, upgrade state and settings, and writes the
 * user's choices back through the same notifiers. The constructor lays out fixed titles, empty
 * slots and the two size fields, then subscribes to the three notifiers; a change in any of them
 * runs rebuild(), which reads the state afresh and refills every slot. Handlers therefore don't
 * repaint anything: a resolution choice goes through store(), which saves the setting and sends
 * the size to the window channel, and the tab follows from the notification. The custom-size texts
 * live in a struct owned by the caller, so they outlast the panel.
 */
#include "screen/user/user_settings_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/utils/assets.h"
#include "commons/utils/dialog_service.h"
#include "commons/widgets/layout_content.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_divider_line.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_switch.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/numeric_varno_text_field.h"
#include "provider/global_data.h"
#include "provider/pc_upgrade_provider.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/dialog/pc_upgrading_dialog.h"
#include "screen/dialog/switch_user_dialog.h"
#include "screen/user/account/account_widgets.h"
#include "screen/user/canvas_size_setting.h"
#include "screen/user/check_email_dialog.h"
#include "screen/user/forget_pw_screen.h"
#include "screen/user/security_code_dialog.h"
#include "screen/user/verification_config_dialog.h"

namespace {

using account_widgets::link;
using account_widgets::text;

const VarnoTextStyle titleStyle{QColor::fromRgba(VarnoColors::textDark), 16, true};
const VarnoTextStyle plainStyle{QColor::fromRgba(VarnoColors::textDark), 14, false};
const VarnoTextStyle greyStyle{QColor::fromRgba(VarnoColors::textGrey), 14, false};

// What the panel shows of the session's record, derived at every build.
struct AccountView {
  QString nick;
  QString userNo;
  QString email;
  QString mobile;
  bool emailVerified = false;
  bool verificationOn = false;
};

// Without a session record the placeholders stay and both flags are false, so the callers need no
// check of their own. Email and mobile are trimmed, which makes a value of blanks count as absent
// in the isEmpty() tests that decide which links appear.
AccountView accountView(const UserDataState& session) {
  AccountView view;
  view.nick = QStringLiteral("请设置");
  view.userNo = QStringLiteral("未知");
  if (!session.data) return view;
  const UserInfoData& record = *session.data;
  if (record.userNick) view.nick = *record.userNick;
  if (record.userNo) view.userNo = *record.userNo;
  view.email = record.email.value_or(QString()).trimmed();
  view.mobile = record.mobile.value_or(QString()).trimmed();
  view.emailVerified = record.isCheckEmail == 1;
  // The stored value runs against intuition: 0 means the verification is on, and 1, which the
  // dialog writes to turn it off, gives false here.
  view.verificationOn = record.secondVerifyStatus == 0;
  return view;
}

// The typed get yields a pointer that is null when no string is held, and that case becomes an
// empty string. The text is copied out because the pointer refers into the local value.
QString storedResolution() {
  const SettingValue value = Global::getPersistentData(QStringLiteral("resolution"));
  const QString* text = value.get<QString>();
  return text != nullptr ? *text : QString();
}

// The channel's failures are of no concern here: the setting stays written.
QCoro::Task<void> sendCanvasSize(qint64 width, qint64 height) {
  // The call itself is inside the try too, so an exception thrown before the first suspension is
  // swallowed like one from the awaited reply. Only exceptions derived from std::exception are
  // caught.
  try {
    auto reply = WindowsManagerChannel::initialize().setInitCanvasSize(width, height);
    co_await std::move(reply);
  } catch (const std::exception&) {
  }
}

// Puts an empty holder into the column and returns the holder's layout as the slot. Since only the
// holder's content is replaced later, the block keeps its position among the titles, whatever the
// order in which slots are refilled.
QVBoxLayout* addSlot(QVBoxLayout* column) {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(holder);
  return layout;
}

void fillSlot(QVBoxLayout* slot, QWidget* content) { replaceLayoutContent(slot, content); }

QWidget* row(std::initializer_list<QWidget*> items, int spacing = 16) {
  return rowOf(items, spacing);
}

VarnoCheckbox* checkbox(bool value, std::function<void(bool)> onChanged, const QString& label,
                        const QString& name) {
  auto* box = new VarnoCheckbox(value, std::move(onChanged), text(label, plainStyle));
  box->setObjectName(name);
  return box;
}

QWidget* verticalDivider() {
  return new VarnoDividerLine(
      {.length = 12, .vertical = true, .color = QColor::fromRgba(VarnoColors::border)});
}

// The service receives a builder rather than a finished widget. The builders in this panel capture
// the container pointer and copies of the values they need, not the panel or the link that was
// clicked, so a rebuild replacing that link doesn't affect them. The container has to outlive the
// dialogs.
void showDialog(DialogService::Builder builder, const QString& tag) {
  DialogService::instance().show(std::move(builder), tag);
}

}  // namespace

UserSettingsPanel::UserSettingsPanel(ProviderContainer& container, CustomCanvasTexts& custom,
                                     QWidget* parent)
    : QWidget(parent), _container(container), _custom(custom) {
  setObjectName(QStringLiteral("UserSettingsPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 16, 24, 16);
  column->setSpacing(12);

  column->addWidget(text(QStringLiteral("账号信息"), titleStyle));
  _account = addSlot(column);

  column->addWidget(text(QStringLiteral("设置云机分辨率"), titleStyle));
  _presets = addSlot(column);
  auto* customLine = new QWidget;
  auto* customRow = new QHBoxLayout(customLine);
  customRow->setContentsMargins(0, 0, 0, 0);
  customRow->setSpacing(8);
  // Only the tick box sits in a slot. The two fields beside it are created once and merely get new
  // text in rebuild(), because replacing them would take the focus away at each keystroke that is
  // stored.
  auto* customHolder = new QWidget;
  _customCheck = new QVBoxLayout(customHolder);
  _customCheck->setContentsMargins(0, 0, 0, 0);
  customRow->addWidget(customHolder);
  // One factory serves both fields: the flag selects the hint, the upper bound and the object
  // name, and is captured so that editCustom() knows which of the two texts was typed.
  const auto sizeField = [this](bool width) {
    VarnoTextFieldOptions options;
    options.width = 120;
    options.hint = width ? QStringLiteral("宽度") : QStringLiteral("高度");
    options.suffix = text(QStringLiteral("px"), greyStyle);
    options.onChanged = [this, width](bool, const QString& typed) { editCustom(width, typed); };
    auto* field = new NumericVarnoTextField(
        options, {NumericType::zero, NumericType::positiveInteger},
        width ? canvas_size_setting::maxCustomWidth : canvas_size_setting::maxCustomHeight);
    field->setObjectName(width ? QStringLiteral("customWidth") : QStringLiteral("customHeight"));
    return field;
  };
  _width = sizeField(true);
  _height = sizeField(false);
  customRow->addWidget(_width);
  customRow->addWidget(text(QStringLiteral("-"), plainStyle));
  customRow->addWidget(_height);
  customRow->addStretch();
  column->addWidget(customLine);

  column->addWidget(text(QStringLiteral("版本更新"), titleStyle));
  _version = addSlot(column);
  column->addWidget(text(QStringLiteral("新设备登录验证开关"), titleStyle));
  _verification = addSlot(column);
  column->addWidget(text(QStringLiteral("关闭主面板时"), titleStyle));
  _close = addSlot(column);
  column->addStretch();

  // Generic because the three notifiers pass different state types; the argument is ignored and
  // rebuild() reads the current states itself. Subscribing comes after all slots and fields exist,
  // since rebuild() uses every one of them without a null check.
  const auto redraw = [this](const auto&) { rebuild(); };
  _userListener = container.read<UserDataNotifier>().listen(redraw);
  _upgradeListener = container.read<PcUpgradeNotifier>().listen(redraw);
  _settingsListener = container.read<GlobalDataNotifier>().listen(redraw);
  rebuild();
}

void UserSettingsPanel::rebuild() {
  const canvas_size_setting::Selection selection = canvas_size_setting::read(storedResolution());
  // Remembered for editCustom() and customBox(), so it has to be set before the box is built
  // below.
  _customChecked = selection.choice == canvas_size_setting::customChoice;
  // Only a stored custom size overwrites the shared texts. With a preset or nothing stored they
  // stay as they are, which is why choosePreset() and chooseCustom() clear them explicitly when
  // the size should be forgotten.
  if (_customChecked) _custom = {selection.customWidth, selection.customHeight};
  // After typing, this shows the text as it came back from the stored value, so customValue() and
  // read() have to agree on the format; otherwise the field would change under the user's hands.
  _width->updateText(_custom.width);
  _height->updateText(_custom.height);

  fillSlot(_account, accountBlock());
  fillSlot(_presets, presetRow(selection.choice));
  fillSlot(_customCheck, customBox());
  fillSlot(_version, versionBlock());
  fillSlot(_verification, verificationBlock());
  fillSlot(_close, closeBlock());
}

QWidget* UserSettingsPanel::accountBlock() {
  const AccountView view = accountView(_container.read<UserDataNotifier>().state());
  // The handlers below hold this pointer instead of the panel, so they don't depend on its
  // members.
  ProviderContainer* owner = &_container;

  auto* icon = new QLabel;
  // Rendered for the pixel ratio at the time of the build; a changed ratio is picked up by the
  // next rebuild.
  icon->setPixmap(QPixmap::fromImage(
      assets::render(QStringLiteral("assets/svg/ic_user.svg"), {48, 48}, devicePixelRatioF())));
  QWidget* changePassword = nullptr;
  // Changing the password is offered only with a mobile number on record. The verified flag goes
  // along as 1 or 0, next to both addresses.
  if (!view.mobile.isEmpty()) {
    changePassword = link(
        QStringLiteral("修改密码"),
        [owner, view] {
          showDialog(
              [owner, view] {
                return new ForgetPWScreen(*owner, view.emailVerified ? 1 : 0, view.mobile,
                                          view.email);
              },
              QStringLiteral("resetPasswordDialog"));
        },
        QStringLiteral("changePassword"));
  }
  // An address that is on record but not verified is treated like none: neither the line with the
  // address nor the link to its settings is made.
  const bool showEmail = view.emailVerified && !view.email.isEmpty();
  QWidget* emailSetting = nullptr;
  QWidget* emailLine = nullptr;
  if (showEmail) {
    emailSetting = link(
        QStringLiteral("邮箱设置"),
        [owner, email = view.email] {
          showDialog([owner, email] { return new CheckEmailDialog(*owner, email); },
                     CheckEmailDialog::tag);
        },
        QStringLiteral("emailSetting"));
    emailLine = row({verticalDivider(), text(QStringLiteral("邮箱: ") + view.email, greyStyle,
                                             QStringLiteral("email"))},
                    8);
  }
  QWidget* securityCode = link(
      QStringLiteral("安全码设置"),
      [owner] {
        showDialog([owner] { return new SecurityCodeDialog(*owner); }, SecurityCodeDialog::tag);
      },
      QStringLiteral("securityCode"));

  auto* details = new QWidget;
  auto* lines = new QVBoxLayout(details);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->addWidget(row(
      {text(view.nick, {QColor::fromRgba(VarnoColors::textDark), 16, true}, QStringLiteral("nick")),
       changePassword, emailSetting, securityCode}));
  lines->addWidget(row(
      {text(QStringLiteral("No. ") + view.userNo, greyStyle, QStringLiteral("userNo")), emailLine},
      8));

  auto* switchAccount = new VarnoTextButton(
      QStringLiteral("切换账号"),
      {.onPressed =
           [owner] {
             showDialog([owner] { return new SwitchUserDialog(*owner); }, SwitchUserDialog::tag);
           },
       .type = ButtonType::normal,
       .outlined = true,
       .width = 100,
       .height = 32});
  switchAccount->setObjectName(QStringLiteral("switchAccount"));
  // Nothing is redrawn here: the user notifier is one of the three the panel listens to, so the
  // session's change brings the rebuild.
  auto* logout = new VarnoTextButton(
      QStringLiteral("退出登录"),
      {.onPressed = [owner] { owner->read<UserDataNotifier>().logoutAndClean(); },
       .type = ButtonType::danger,
       .outlined = true,
       .width = 100,
       .height = 32});
  logout->setObjectName(QStringLiteral("logout"));

  auto* block = new QWidget;
  auto* layout = new QHBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(icon);
  layout->addWidget(details, 1);
  layout->addWidget(switchAccount);
  layout->addWidget(logout);
  return block;
}

// An empty choice equals no index, so no box is ticked. Each box captures its own index by value,
// because the loop variable is gone by the time of a click.
QWidget* UserSettingsPanel::presetRow(std::optional<int> choice) {
  auto* line = new QWidget;
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(24);
  for (int n = 0; n < static_cast<int>(canvas_size_setting::presets.size()); ++n) {
    layout->addWidget(checkbox(
        choice == n, [this, n](bool checked) { choosePreset(n, checked); },
        canvas_size_setting::presetLabel(n), QStringLiteral("preset%1").arg(n)));
  }
  layout->addStretch();
  return line;
}

QWidget* UserSettingsPanel::customBox() {
  return checkbox(
      _customChecked, [this](bool checked) { chooseCustom(checked); }, QStringLiteral("自定义"),
      QStringLiteral("custom"));
}

QWidget* UserSettingsPanel::versionBlock() {
  const PcUpgradeInfo newest = _container.read<PcUpgradeNotifier>().state().now;
  // Strictly less, so the same number is not an upgrade: with 12 installed, a newest code of 12
  // shows nothing and 13 shows the mark and the link. A missing code counts as 0.
  const bool newer = Global::versionIterateNo < newest.versionCode.value_or(0);
  QWidget* mark = nullptr;
  QWidget* upgrade = nullptr;
  if (newer) {
    mark = text(QStringLiteral("检测到新版本"), {QColor::fromRgba(VarnoColors::danger), 14, false},
                QStringLiteral("newVersion"));
    // The link keeps a copy of the upgrade data it was built from, so the dialog describes the
    // version whose mark the user saw.
    upgrade = link(
        QStringLiteral("点击更新"), [newest] { showPcUpgradingDialog(newest); },
        QStringLiteral("upgradeLink"));
  }
  ProviderContainer* owner = &_container;
  // The button is handed the task of the request. Its result isn't read here; it reaches the panel
  // through the upgrade notifier, whose change rebuilds this block.
  auto* check = new VarnoTextButton(
      QStringLiteral("检查更新"),
      {.onPressedAsync =
           [owner] { return owner->read<PcUpgradeNotifier>().getPcUpgradingInformation(); },
       .width = 100,
       .height = 32});
  check->setObjectName(QStringLiteral("checkUpgrade"));

  auto* block = new QWidget;
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(row({text(QStringLiteral("当前版本 V") + Global::version, plainStyle,
                              QStringLiteral("currentVersion")),
                         mark, upgrade},
                        8));
  layout->addWidget(check, 0, Qt::AlignLeft);
  return block;
}

QWidget* UserSettingsPanel::verificationBlock() {
  const AccountView view = accountView(_container.read<UserDataNotifier>().state());
  ProviderContainer* owner = &_container;
  auto* toggle = new VarnoSwitch(
      view.verificationOn,
      [owner, view](bool) {
        showDialog(
            [owner, view] {
              return new VerificationConfigDialog(*owner, view.emailVerified ? 1 : 0, view.mobile,
                                                  view.email, view.verificationOn ? 1 : 0);
            },
            VerificationConfigDialog::tag);
      },
      text(view.verificationOn ? QStringLiteral("已开启") : QStringLiteral("已关闭"), plainStyle,
           QStringLiteral("verificationState")));
  toggle->setObjectName(QStringLiteral("verificationSwitch"));
  return row({toggle});
}

QWidget* UserSettingsPanel::closeBlock() {
  const SettingValue stored = Global::getPersistentData(QStringLiteral("quitOnClose"));
  // The pointer is tested before it is read: a setting that is missing or not a bool counts as
  // false, so minimizing to the tray is the default.
  const bool quit = stored.get<bool>() != nullptr && *stored.get<bool>();
  GlobalDataNotifier* settings = &_container.read<GlobalDataNotifier>();
  // Two boxes show one stored bool, so exactly one is ticked after a build. Unticking a box
  // selects the other: clearing the tray box passes false, which is stored as true, and the quit
  // box is ticked.
  return row({checkbox(
                  quit,
                  [settings](bool checked) {
                    settings->setPersistentData(QStringLiteral("quitOnClose"), checked);
                  },
                  QStringLiteral("退出程序"), QStringLiteral("quitProgram")),
              checkbox(
                  !quit,
                  [settings](bool checked) {
                    settings->setPersistentData(QStringLiteral("quitOnClose"), !checked);
                  },
                  QStringLiteral("最小化到系统托盘"), QStringLiteral("minimizeToTray"))},
             24);
}

// Unticking the active preset leaves no choice at all, stored as noneValue and sent as 0 by 0.
void UserSettingsPanel::choosePreset(int choice, bool checked) {
  if (!checked) {
    store(canvas_size_setting::noneValue, 0, 0);
    return;
  }
  // Cleared before store(), because the rebuild that follows the settings change writes these
  // texts into the fields and doesn't reset them for a preset.
  _custom = {};
  const canvas_size_setting::Preset& preset =
      canvas_size_setting::presets.at(static_cast<std::size_t>(choice));
  store(canvas_size_setting::presetValue(choice), preset.width, preset.height);
}

void UserSettingsPanel::chooseCustom(bool checked) {
  if (!checked) {
    _custom = {};
    store(canvas_size_setting::noneValue, 0, 0);
    return;
  }
  // Takes the shared texts, not what the fields display. They may be empty, for instance right
  // after a preset was chosen, and integerOrZero() supplies the numbers for the channel.
  store(canvas_size_setting::customValue(_custom.width, _custom.height),
        canvas_size_setting::integerOrZero(_custom.width),
        canvas_size_setting::integerOrZero(_custom.height));
}

void UserSettingsPanel::editCustom(bool width, const QString& text) {
  // Typing counts only while the custom box was ticked at the last build; otherwise neither the
  // texts nor the stored preset are touched.
  if (!_customChecked) return;
  (width ? _custom.width : _custom.height) = canvas_size_setting::integerTextOrZero(text);
  store(canvas_size_setting::customValue(_custom.width, _custom.height),
        canvas_size_setting::integerOrZero(_custom.width),
        canvas_size_setting::integerOrZero(_custom.height));
}

// The single way out for every resolution choice. The setting is written first and the channel
// call is detached, so saving neither waits for the window side nor depends on its outcome. The
// text and the two numbers must describe the same size.
void UserSettingsPanel::store(const QString& resolution, int width, int height) {
  _container.read<GlobalDataNotifier>().setPersistentData(QStringLiteral("resolution"), resolution);
  startDetached(sendCanvasSize(width, height));
}
