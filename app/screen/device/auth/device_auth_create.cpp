/*
 * Lays out the form for lending phones to another account and sends the request. Each input writes
 * its value to a member and most then call refresh(), which derives the visible state, the choice
 * marks and the confirm button from those members. Confirming runs _authDevice(), which checks the
 * agreement and the selected phones, builds the request from the members and sends it. After
 * success it resets the tree and syncs the devices, and shows the success dialog if the form is
 * still on screen.
 */
#include "screen/device/auth/device_auth_create.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/assets.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "commons/widgets/varno_text_field/numeric_varno_text_field.h"
#include "commons/widgets/varno_text_field/password_varno_text_field.h"
#include "provider/device_data.h"
#include "provider/device_tree.h"
#include "provider/provider_container.h"
#include "screen/device/auth/device_auth_success_dialog.h"
#include "screen/device/auth/devices_auth_instructions_dialog.h"
#include "screen/device/records/device_tree_slot.h"
#include "screen/device/records/form_widgets.h"
#include "screen/device/records/record_actions.h"
#include "screen/user/account/account_flow.h"

namespace {

// The number in a duration field; an empty or unreadable text counts as 0.
int numberIn(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? value : 0;
}

}  // namespace

// refresh() comes last because it uses the widgets that form(), durationRow() and footer() create,
// without null checks.
DeviceAuthCreate::DeviceAuthCreate(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(24);
  row->addWidget(form());
  row->addWidget(deviceTreeSlot(container, DeviceTreeType::authorize, this));
  row->addStretch();
  refresh();
}

// Builds the left column from top to bottom and assigns the widget pointers. The input handlers
// call refresh(), so they must not fire before footer() has set _confirm.
QWidget* DeviceAuthCreate::form() {
  auto* column = new QWidget(this);
  column->setFixedWidth(360);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);

  auto* instructions = new QWidget(column);
  auto* info = new QHBoxLayout(instructions);
  info->setContentsMargins(0, 0, 0, 0);
  info->setSpacing(4);
  auto* icon = new QLabel(instructions);
  icon->setPixmap(QPixmap::fromImage(assets::render(QStringLiteral("assets/svg/auth_info.svg"),
                                                    QSize(16, 16), devicePixelRatioF())));
  info->addWidget(icon);
  QWidget* instructionsLink = record_actions::link(QStringLiteral("授权说明"), [] {
    // The coroutine captures nothing, so it does not depend on the form or on the temporary lambda
    // that starts it.
    startDetached([]() -> QCoro::Task<void> {
      auto shown = VarnoDialog::show([] { return new DevicesAuthInstructionsDialog; },
                                     QString::fromLatin1(DevicesAuthInstructionsDialog::tag));
      co_await std::move(shown);
    }());
  });
  instructionsLink->setObjectName(QStringLiteral("instructions"));
  info->addWidget(instructionsLink);
  layout->addWidget(form_widgets::headingRow(QStringLiteral("被授权账号"), instructions, column));
  _accountField = form_widgets::accountField(
      QStringLiteral("请输入被授权方手机号或用户ID"),
      [this](bool valid, const QString& text) {
        // The text goes into the request, while the flag only decides whether confirming is
        // possible. The security code below is handled the same way.
        _account = text;
        _accountValid = valid;
        refresh();
      },
      column);
  layout->addWidget(_accountField);

  layout->addWidget(form_widgets::heading(QStringLiteral("授权时长"), column));
  layout->addWidget(durationRow());
  // Sits outside the row of duration fields, so refresh() shows or hides it separately from them.
  _durationError = new QLabel(QStringLiteral("授权时长总计不能低于24小时"), column);
  _durationError->setObjectName(QStringLiteral("durationError"));
  _durationError->setStyleSheet(QStringLiteral("color:#FF0000;font-size:12px;"));
  layout->addWidget(_durationError);

  _codeField = form_widgets::securityCodeSection(
      _container, layout,
      [this](bool valid, const QString& text) {
        _code = text;
        _codeValid = valid;
        refresh();
      },
      column);

  layout->addWidget(form_widgets::heading(QStringLiteral("云手机权限"), column));
  auto* rights = new QHBoxLayout;
  // One bool stands behind both choices. Each handler only sets it, and refresh() marks one choice
  // and unmarks the other, so the two can't both be on.
  _control = new CircleChoice(QStringLiteral("被授权方可控制"), true, [this] {
    _controlRights = true;
    refresh();
  });
  _view = new CircleChoice(QStringLiteral("被授权方仅查看"), false, [this] {
    _controlRights = false;
    refresh();
  });
  _control->setObjectName(QStringLiteral("control"));
  _view->setObjectName(QStringLiteral("viewOnly"));
  rights->addWidget(_control);
  rights->addWidget(_view);
  rights->addStretch();
  layout->addLayout(rights);
  layout->addStretch();
  layout->addWidget(footer());
  return column;
}

// The duration mode works like the rights: one bool for two choices. Choosing all the remaining
// time hides the number fields but keeps _days and _hours, so they are back when the user returns
// to custom.
QWidget* DeviceAuthCreate::durationRow() {
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  auto* choices = new QHBoxLayout;
  _custom = new CircleChoice(QStringLiteral("自定义时长"), true, [this] {
    _customDuration = true;
    refresh();
  });
  _residue = new CircleChoice(QStringLiteral("全部剩余时长"), false, [this] {
    _customDuration = false;
    refresh();
  });
  _custom->setObjectName(QStringLiteral("customDuration"));
  _residue->setObjectName(QStringLiteral("residueDuration"));
  choices->addWidget(_custom);
  choices->addWidget(_residue);
  choices->addStretch();
  column->addLayout(choices);

  _durationFields = new QWidget(box);
  auto* fields = new QHBoxLayout(_durationFields);
  fields->setContentsMargins(0, 0, 0, 0);
  // Zero is allowed in both fields because either part may be 0; the total is judged by
  // _timeValid().
  const std::set<NumericType> kinds{NumericType::positiveInteger, NumericType::zero};
  VarnoTextFieldOptions days;
  days.hint = QStringLiteral("请输入授权天数");
  days.text = QString::number(_days);
  days.suffix = new QLabel(QStringLiteral("天"));
  // The parsed number is written back, so the field shows what will be counted: "007" becomes "7"
  // and an emptied field becomes "0". The handler uses _daysField, which is assigned only after
  // the constructor below returns.
  days.onChanged = [this](bool, const QString& text) {
    _days = numberIn(text);
    _daysField->updateText(QString::number(_days));
    refresh();
  };
  _daysField = new NumericVarnoTextField(std::move(days), kinds, std::nullopt, std::nullopt,
                                         _durationFields);
  _daysField->setObjectName(QStringLiteral("days"));
  fields->addWidget(_daysField, 1);
  fields->addWidget(new QLabel(QStringLiteral("+"), _durationFields));
  VarnoTextFieldOptions hours;
  hours.hint = QStringLiteral("请输入授权小时数");
  hours.text = QString::number(_hours);
  hours.suffix = new QLabel(QStringLiteral("小时"));
  // Same write-back as for the days, with _hoursField needed by the time the handler runs.
  hours.onChanged = [this](bool, const QString& text) {
    _hours = numberIn(text);
    _hoursField->updateText(QString::number(_hours));
    refresh();
  };
  _hoursField =
      new NumericVarnoTextField(std::move(hours), kinds, 23, std::nullopt, _durationFields);
  _hoursField->setObjectName(QStringLiteral("hours"));
  fields->addWidget(_hoursField, 1);
  column->addWidget(_durationFields);
  return box;
}

QWidget* DeviceAuthCreate::footer() {
  // Ticking the agreement does not call refresh(), because it does not affect the button.
  // _authDevice() checks it instead and tells the user what is missing.
  const form_widgets::AgreementFooter made = form_widgets::agreementFooter(
      QStringLiteral("《Veyra云手机授权协议》"), record_actions::authAgreementUrl(),
      QStringLiteral("确认授权"), [this](bool value) { _agreed = value; },
      [this] { startDetached(_authDevice()); }, this);
  _agreement = made.agreement;
  _confirm = made.confirm;
  return made.bar;
}

// The default of 1 day and 0 hours gives 24 and passes; 0 days and 23 hours gives 23 and fails.
// With 100000000 days the product is 2400000000, above the int limit of 2147483647.
bool DeviceAuthCreate::_timeValid() const {
  // In 64 bits: a large day count times 24 does not fit an int.
  return !_customDuration || std::int64_t(_days) * 24 + _hours >= 24;
}

// The single place where members are turned into widget state, so a handler that changes one of
// them must call it. It can be repeated freely, as it reads members and changes none of them
// itself.
void DeviceAuthCreate::refresh() {
  _custom->setValue(_customDuration);
  _residue->setValue(!_customDuration);
  _control->setValue(_controlRights);
  _view->setValue(!_controlRights);
  _durationFields->setVisible(_customDuration);
  _durationError->setVisible(!_timeValid());
  // All three conditions must hold. A valid account and code with 0 days and 5 hours still leave
  // the button disabled.
  _confirm->setDisabledState(!(_accountValid && _timeValid() && _codeValid));
}

DeviceAuthOther DeviceAuthCreate::request(std::vector<QString> productIds) const {
  DeviceAuthOther made;
  made.productIds = std::move(productIds);
  made.mobile = _account;
  made.code = _code;
  // 2 days and 5 hours give 53. The value is filled in even when all the remaining time is chosen,
  // so with the defaults that request carries hour 24 together with isResidue 1.
  made.hour = std::int64_t(_days) * 24 + _hours;
  made.isAuthorizedOperate = _controlRights ? 1 : 0;
  made.isResidue = _customDuration ? 0 : 1;
  return made;
}

// Both checks come before any request, and each failure shows a notice and leaves the form as it
// was.
QCoro::Task<void> DeviceAuthCreate::_authDevice() {
  if (!_agreed) {
    account_flow::showNotify(QStringLiteral("请先阅读并同意《Veyra云手机授权协议》"),
                             NotifyKind::error);
    co_return;
  }
  std::vector<QString> ids;
  for (const Device& device : _container.read<DeviceTreeNotifier>().state().selectedDevices) {
    // Phones without an id are left out, so a selection made up only of those ends in the same
    // notice as an empty one.
    if (device.id) ids.push_back(*device.id);
  }
  if (ids.empty()) {
    account_flow::showNotify(QStringLiteral("请选择授权设备"), NotifyKind::error);
    co_return;
  }
  // The form can be deleted while the request runs, for instance when the window closes. The
  // QPointer then turns null, which is tested after the wait.
  QPointer<DeviceAuthCreate> self(this);
  ProviderContainer* container = &_container;
  // A snapshot of the form: edits made during the request do not reach it. The step captures this
  // copy and the container pointer, not the form, so it can finish without it.
  const DeviceAuthOther body = request(std::move(ids));
  auto step = record_actions::runStep(
      QStringLiteral("正在授权设备..."), [container, body]() -> QCoro::Task<void> {
        auto sending = device_module::deviceAuthOther(body);
        const ApiResponse<BaseResponse> response = co_await std::move(sending);
        record_actions::requireSuccess(response);
        // Comes after the response check and before the sync, so a refused request leaves the tree
        // and its selection alone.
        container->read<DeviceTreeNotifier>().setDeviceTreeType(DeviceTreeType::authorize, true);
        auto sync = container->read<DeviceDataNotifier>().syncDevicesData();
        co_await std::move(sync);
      });
  const bool done = co_await std::move(step);
  // self is tested before isVisible() is called on it. If the form is gone or hidden, the
  // authorisation still stands and only the success dialog is skipped.
  if (done && self && self->isVisible()) {
    // Runs detached, so _authDevice() ends without waiting for the dialog. The lambda captures
    // nothing and so needs neither the form nor its own temporary object.
    startDetached([]() -> QCoro::Task<void> {
      auto shown = VarnoDialog::show([] { return new DeviceAuthSuccessDialog; },
                                     QString::fromLatin1(DeviceAuthSuccessDialog::tag), true);
      co_await std::move(shown);
    }());
  }
}
