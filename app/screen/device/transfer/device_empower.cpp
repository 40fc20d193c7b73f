/*
 * Lets the user enter a receiving account and a security code, tick phones in the tree beside the
 * form and send them to that account. The field callbacks store text and validity in members, and
 * refresh() carries that state to the widgets. Tree changes go to onTreeSelection(), which only
 * decides whether the IP box is visible. Confirming starts _authDevice(), which collects the ids,
 * builds the request, asks for the agreement if needed, sends, then syncs the device data. The
 * form may be gone after a wait, so the coroutines then either check for it or leave its members
 * alone.
 */
#include "screen/device/transfer/device_empower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "commons/widgets/varno_text_field/password_varno_text_field.h"
#include "provider/device_data.h"
#include "provider/device_tree.h"
#include "provider/provider_container.h"
#include "screen/device/records/device_tree_slot.h"
#include "screen/device/records/form_widgets.h"
#include "screen/device/records/record_actions.h"
#include "screen/device/transfer/devices_transfer_confirmation_dialogs.h"
#include "screen/user/account/account_flow.h"

const QString DeviceEmpower::instructions = QStringLiteral(
    "转移说明：\n"
    "1.转移的设备剩余时间不可小于24小时；\n"
    "2.每台设备24小时内只能进行1次转移操作；\n"
    "3.由于设备转移操作不可逆，在转移前请确认账号信息准确；\n"
    "4.设备转移是将该账户的设备转移给另一个账户，而不是转移设备的时间；\n"
    "5.设备中存在数据，请在转移设备之前将设备“恢复出厂”，否则造成设备数据的丢失，账号盗用等信息"
    "安全风险，Veyra云不承担因设备转移发生的任何安全责任，请谨慎使用该功能。");

// form() comes first because it creates the widgets the later calls use. The listener is there for
// later changes, so onTreeSelection() is also called once here for phones that are already ticked.
DeviceEmpower::DeviceEmpower(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(24);
  row->addWidget(form());
  row->addWidget(deviceTreeSlot(container, DeviceTreeType::transfer, this));
  row->addStretch();
  _treeSubscription = container.read<DeviceTreeNotifier>().listen(
      [this](const DeviceTreeState&) { onTreeSelection(); });
  onTreeSelection();
  refresh();
}

QWidget* DeviceEmpower::form() {
  auto* column = new QWidget(this);
  column->setFixedWidth(360);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);

  layout->addWidget(form_widgets::heading(QStringLiteral("接收方账号"), column));
  _accountField = form_widgets::accountField(
      QStringLiteral("请输入接收方手机号或用户ID"),
      [this](bool valid, const QString& text) {
        _account = text;
        _accountValid = valid;
        refresh();
      },
      column);
  layout->addWidget(_accountField);

  _codeField = form_widgets::securityCodeSection(
      _container, layout,
      [this](bool valid, const QString& text) {
        _code = text;
        _codeValid = valid;
        refresh();
      },
      column);

  // A click only opens the question; _reset changes in chooseReset() once the dialog has answered.
  _resetChoice = new CircleChoice(
      QStringLiteral("转移后恢复出厂设置"), false, [this] { startDetached(chooseReset()); },
      column);
  _resetChoice->setObjectName(QStringLiteral("reset"));
  layout->addWidget(_resetChoice);

  _ipChoice = new VarnoCheckbox(
      _ipFollows, [this](bool value) { _ipFollows = value; },
      new QLabel(QStringLiteral("IP跟随云手机转移，5-10分钟生效")), column);
  _ipChoice->setObjectName(QStringLiteral("ipTransfer"));
  layout->addWidget(_ipChoice);

  auto* notes = new QLabel(instructions, column);
  notes->setObjectName(QStringLiteral("instructions"));
  notes->setWordWrap(true);
  notes->setStyleSheet(QStringLiteral(
      "background:#F4F4F8;color:#737689;font-size:12px;padding:10px;border-radius:6px;"));
  layout->addWidget(notes);
  layout->addStretch();
  layout->addWidget(footer());
  return column;
}

QWidget* DeviceEmpower::footer() {
  const form_widgets::AgreementFooter made = form_widgets::agreementFooter(
      QStringLiteral("《Veyra云手机转移协议》"), record_actions::transferAgreementUrl(),
      QStringLiteral("确认转移"), [this](bool value) { _agreed = value; },
      [this] { startDetached(_authDevice()); }, this);
  _agreement = made.agreement;
  _confirm = made.confirm;
  return made.bar;
}

// Uses _resetChoice and _confirm, so form() and footer() must have run. The agreement is not part
// of the condition: the button is enabled without it, and _authDevice() then asks for it in a
// dialog.
void DeviceEmpower::refresh() {
  _resetChoice->setValue(_reset);
  _confirm->setDisabledState(!(_accountValid && _codeValid));
}

// The IP box shows while a ticked phone has a bound address; its value stays when hidden.
void DeviceEmpower::onTreeSelection() {
  // One bound phone is enough: with isBindIp absent on one phone and 1 on another, the box shows.
  // With nothing ticked it is hidden.
  bool bound = false;
  for (const Device& device : _container.read<DeviceTreeNotifier>().state().selectedDevices) {
    bound = bound || device.isBindIp.value_or(0) == 1;
  }
  _ipChoice->setVisible(bound);
}

QCoro::Task<void> DeviceEmpower::chooseReset() {
  // The form may be destroyed while the dialog is open; the pointer then reads null and the answer
  // is dropped.
  QPointer<DeviceEmpower> self(this);
  auto shown = VarnoDialog::show([] { return new DeviceTransferResetConfirmationDialog; },
                                 QString::fromLatin1(DeviceTransferResetConfirmationDialog::tag));
  const QVariant result = co_await std::move(shown);
  if (!self) co_return;
  self->_reset = account_flow::isTrue(result);
  self->refresh();
}

// Copies the form's state, so the result no longer depends on the form. With the defaults
// untouched it carries reset 0 and ipTransfer 1, whether or not the IP box is shown.
DeviceTransferOther DeviceEmpower::request(std::vector<QString> upIds) const {
  DeviceTransferOther made;
  made.upIds = std::move(upIds);
  made.mobile = _account;
  made.reset = _reset ? 1 : 0;
  made.code = _code;
  made.ipTransfer = _ipFollows ? 1 : 0;
  return made;
}

QCoro::Task<void> DeviceEmpower::_authDevice() {
  std::vector<QString> ids;
  for (const Device& device : _container.read<DeviceTreeNotifier>().state().selectedDevices) {
    // Phones without an id cannot be named in the request and are left out, so even ticked phones
    // can give an empty list.
    if (device.id) ids.push_back(*device.id);
  }
  if (ids.empty()) {
    account_flow::showNotify(QStringLiteral("请选择转移设备"), NotifyKind::error);
    co_return;
  }
  // Built before the first wait, so edits made while the dialog is open do not change what is
  // sent.
  const DeviceTransferOther body = request(std::move(ids));
  ProviderContainer* container = &_container;  // the form may go while the agreement is asked
  if (!_agreed) {
    auto asked = VarnoDialog::show([] { return new DevicesTransferConfirmationDialog; },
                                   QString::fromLatin1(DevicesTransferConfirmationDialog::tag));
    const QVariant agreed = co_await std::move(asked);
    // A yes covers this request only; _agreed stays false, so the next click asks again.
    if (!account_flow::isTrue(agreed)) co_return;
  }
  auto step = record_actions::runStep(
      QStringLiteral("正在转移设备..."), [container, body]() -> QCoro::Task<void> {
        auto sending = device_module::deviceTransfer(body);
        const ApiResponse<BaseResponse> response = co_await std::move(sending);
        record_actions::requireSuccess(response);
        // Not awaited, so the sync below goes on while the loading dialog is shown.
        startDetached(VarnoDialog::showLoading(QStringLiteral("正在更新设备数据...")));
        container->read<DeviceTreeNotifier>().setDeviceTreeType(DeviceTreeType::transfer, true);
        auto sync = container->read<DeviceDataNotifier>().syncDevicesData();
        // Awaited inside the step, so the step does not end before the sync has finished.
        co_await std::move(sync);
      });
  const bool done = co_await std::move(step);
  if (done) account_flow::showToast(QStringLiteral("转移成功"), true);
}
