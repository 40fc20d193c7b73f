// The control panel's four menu bars and the actions behind their items.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <any>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/network/app_exception.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/assets.h"
#include "commons/utils/varno_dialog.h"
#include "provider/cloud_file_selection.h"
#include "provider/device_data.h"
#include "provider/device_dialog_builders.h"
#include "provider/device_manager.h"
#include "provider/device_tree.h"
#include "provider/provider_container.h"
#include "screen/device/device_actions.h"
#include "screen/device/devices_control.h"
#include "screen/device/menu_item.h"

namespace {

// The first text answers an empty selection; the second answers a selection in which no phone may
// be operated.
const QString kChooseDevices = QStringLiteral("请在控制区选择您需要操作的设备");
const QString kNoOperable = QStringLiteral("请选择需允许操作的云机");

// Detached, so plain functions and coroutines alike can report a failure without waiting for the
// toast to finish.
void failureToast(const QString& text) { startDetached(VarnoDialog::showToast(text, false)); }

// Returns a factory instead of a widget: each call makes a new label, since a widget can have only
// one parent. The asset path is captured by value because the factory is called later.
std::function<QWidget*()> iconOf(const QString& asset) {
  return [asset] {
    auto* icon = new QLabel();
    icon->setFixedSize(16, 16);
    icon->setPixmap(QPixmap::fromImage(assets::render(asset, QSize(16, 16))));
    return icon;
  };
}

// Both fields must be present with exactly these values. A missing one becomes -1, so a phone with
// authType 2 and no isAuthorizedOperate counts as operable.
bool isViewOnly(const Device& device) {
  return device.authType.value_or(-1) == 2 && device.isAuthorizedOperate.value_or(-1) == 0;
}

// A leaf that runs `action`.
OrrinMenuItemPtr leaf(const QString& title, std::function<void()> action,
                      const QString& icon = {}) {
  OrrinMenuItemOptions options;
  // Without an asset the option keeps its default instead of receiving a factory for an empty
  // path.
  if (!icon.isEmpty()) options.icon = iconOf(icon);
  options.onTap = std::move(action);
  return OrrinMenuItem::create(title, std::move(options));
}

// A second-level item of the icon table with its children.
OrrinMenuItemPtr branch(const QString& key, QList<OrrinMenuItemPtr> children) {
  // The key only finds the table entry; the title shown is the entry's own name.
  const MenuItem item = devices_control::menuItem(key);
  OrrinMenuItemOptions options;
  options.icon = iconOf(item.icon);
  options.children = std::move(children);
  return OrrinMenuItem::create(item.name, std::move(options));
}

}  // namespace

// Builds the items and the bar for one kind. Any kind other than 1 to 3 gets the phone management
// menu. The width status is read here and again for the titles, so it has to be current before the
// call.
OrrinMenuBar* DevicesControl::_showOrrinMenuBar(int width, int kind) {
  QList<OrrinMenuItemPtr> items;
  switch (kind) {
    case 1:
      items = _makeFileMenus();
      break;
    case 2:
      items = _makeBatchManager();
      break;
    case 3:
      items = _makeBatchFunction();
      break;
    default:
      items = _makePhoneManager();
      break;
  }
  // The compact state overrides the requested width with 30, which fits the icon, as top() leaves
  // out the title in that state.
  const int barWidth = _widthStatus == 1 ? 30 : width;
  auto* bar = new OrrinMenuBar(items, barWidth, OrrinMenuBarMode::hover);
  bar->setFixedSize(barWidth, OrrinMenuBar::height);
  bar->setStyleSheet(QStringLiteral("background: white;"));
  return bar;
}

namespace {

// The top item of a bar: the table icon and its title (none while the list is widened).
OrrinMenuItemPtr top(const QString& key, bool compact, QList<OrrinMenuItemPtr> children) {
  // Children keep their titles in the compact state; only this top item loses its text.
  const MenuItem item = devices_control::menuItem(key);
  OrrinMenuItemOptions options;
  options.icon = iconOf(item.icon);
  options.children = std::move(children);
  return OrrinMenuItem::create(compact ? QString() : item.name, std::move(options));
}

}  // namespace

namespace {

// An action that calls `method` on the panel while it exists: a bar may outlive it briefly.
std::function<void()> panelAction(DevicesControl* panel, void (DevicesControl::*method)()) {
  // QPointer turns null when the panel is destroyed, so a late tap does nothing instead of calling
  // through a dangling pointer.
  return [self = QPointer<DevicesControl>(panel), method] {
    if (self) (self.data()->*method)();
  };
}

}  // namespace

// The visible title is also the command name handed to _inkWellSubMenu(). A title changed here but
// not in that method's comparisons would match no branch, and the item would silently do nothing.
QList<OrrinMenuItemPtr> DevicesControl::_makeFileMenus() {
  QList<OrrinMenuItemPtr> children;
  const std::pair<const char*, const char*> entries[] = {
      {"安装应用", "assets/svg/subMenu_installApp.svg"},
      {"推送文件", "assets/svg/subMenu_postApp.svg"},
      {"卸载应用", "assets/svg/subMenu_uninstallApp.svg"}};
  for (const auto& [name, icon] : entries) {
    const QString title = QString::fromUtf8(name);
    children << leaf(
        title,
        [self = QPointer<DevicesControl>(this), title] {
          // The pointer is tested when the item is tapped, not when the menu is built.
          if (self) startDetached(self->_inkWellSubMenu(title));
        },
        QString::fromUtf8(icon));
  }
  return {top(QStringLiteral("文件传输"), _widthStatus == 1, children)};
}

// Collects the actions on many phones at once. Some items go by name through _inkWellSubMenu(),
// while copying, moving, renaming, refreshing and the scheduled restart call methods of their own.
QList<OrrinMenuItemPtr> DevicesControl::_makeBatchManager() {
  QPointer<DevicesControl> self(this);
  // Binds a command name and a type into a tap handler. The type matters only to the root command,
  // where 1 enables and 0 disables; other commands leave it at -1.
  auto dispatch = [self](const QString& name, int type = -1) {
    return [self, name, type] {
      if (self) startDetached(self->_inkWellSubMenu(name, type));
    };
  };
  QList<OrrinMenuItemPtr> groups;
  // The entries are a snapshot of the groups; queryGroups() rebuilds the bars when an id, a name
  // or the order changes. Each leaf copies its group's id, so it does not depend on the list
  // staying alive.
  for (const DeviceGroupInfo& info : _groupSummaries) {
    const QString groupId = info.group.id.value_or(QString());
    groups << leaf(info.group.name.value_or(QString()), [self, groupId] {
      if (self) startDetached(self->moveToGroup(groupId));
    });
  }
  // A label and its command can differ: the manual entry under the phone master branch shows a
  // shorter title than the name it dispatches, and that name is the one _inkWellSubMenu()
  // compares.
  QList<OrrinMenuItemPtr> children{
      branch(QStringLiteral("重启云手机"),
             {leaf(QStringLiteral("重启"), dispatch(QStringLiteral("重启"))),
              leaf(QStringLiteral("定时重启"),
                   [self] {
                     // 0 opens the configuration tab; the next entry passes 1 for the task list.
                     if (self) startDetached(self->_showRestartClockingDialog(0));
                   }),
              leaf(QStringLiteral("定时重启列表"),
                   [self] {
                     if (self) startDetached(self->_showRestartClockingDialog(1));
                   })}),
      leaf(QStringLiteral("复制ID"), panelAction(this, &DevicesControl::copyIds),
           devices_control::menuItem(QStringLiteral("复制ID")).icon),
      branch(QStringLiteral("移动分组"), groups),
      branch(QStringLiteral("云手机大师"),
             {leaf(QStringLiteral("随机"), dispatch(QStringLiteral("随机"))),
              leaf(QStringLiteral("自定义"), dispatch(QStringLiteral("自定义"))),
              leaf(QStringLiteral("手动设置"), dispatch(QStringLiteral("手动设置机型")))}),
      leaf(QStringLiteral("重命名"), panelAction(this, &DevicesControl::rename),
           devices_control::menuItem(QStringLiteral("重命名")).icon),
      leaf(QStringLiteral("恢复出厂"), dispatch(QStringLiteral("恢复出厂")),
           devices_control::menuItem(QStringLiteral("恢复出厂")).icon),
      branch(QStringLiteral("一键root"),
             {leaf(QStringLiteral("启用"), dispatch(QStringLiteral("一键root"), 1)),
              leaf(QStringLiteral("关闭"), dispatch(QStringLiteral("一键root"), 0))}),
      leaf(QStringLiteral("强制刷新"), panelAction(this, &DevicesControl::forcedRefresh),
           devices_control::menuItem(QStringLiteral("强制刷新")).icon),
  };
  return {top(QStringLiteral("批量管理"), _widthStatus == 1, children)};
}

// The three app commands go through the common dispatcher and so through its selection and
// view-only checks.
QList<OrrinMenuItemPtr> DevicesControl::_makeBatchFunction() {
  QPointer<DevicesControl> self(this);
  QList<OrrinMenuItemPtr> apps;
  for (const QString& name :
       {QStringLiteral("启动应用"), QStringLiteral("重启应用"), QStringLiteral("停止应用")}) {
    apps << leaf(name, [self, name] {
      if (self) startDetached(self->_inkWellSubMenu(name));
    });
  }
  // The screenshot entry needs only the container, so it calls the device manager directly and
  // bypasses the checks in _inkWellSubMenu().
  ProviderContainer* container = &_container;
  QList<OrrinMenuItemPtr> children{
      branch(QStringLiteral("应用控制"), apps),
      leaf(
          QStringLiteral("截图"),
          [container] { container->read<DeviceManagerNotifier>().batchScreenshot(); },
          devices_control::menuItem(QStringLiteral("截图")).icon)};
  return {top(QStringLiteral("云手机功能"), _widthStatus == 1, children)};
}

// These entries open dialogs with their own phone tree, so none of them requires a selection on
// the panel. The number passed is the page the dialog receives.
QList<OrrinMenuItemPtr> DevicesControl::_makePhoneManager() {
  QPointer<DevicesControl> self(this);
  auto auth = [self](int page) {
    return [self, page] {
      if (self) startDetached(self->_showAuthorizationDialog(page));
    };
  };
  auto transfer = [self](int page) {
    return [self, page] {
      if (self) startDetached(self->_showDeviceTransfer(page));
    };
  };
  QList<OrrinMenuItemPtr> children{
      branch(QStringLiteral("授权云手机"),
             {leaf(QStringLiteral("授权云手机"), auth(0)), leaf(QStringLiteral("授权中"), auth(1)),
              leaf(QStringLiteral("授权历史"), auth(2))}),
      branch(QStringLiteral("转移云手机"), {leaf(QStringLiteral("转移云手机"), transfer(0)),
                                            leaf(QStringLiteral("转移记录"), transfer(1))})};
  return {top(QStringLiteral("云手机管理"), _widthStatus == 1, children)};
}

// Walks the panel in its own order, not in the order of selection, and returns a copy. A selected
// id that is not on the panel is never considered.
std::optional<Device> DevicesControl::firstViewOnlySelected() const {
  const OrderedIdSet& selection =
      _container.read<DeviceManagerNotifier>().state().selectedDeviceIds;
  for (const Device& device : _container.read<DeviceDataNotifier>().state().selectedDevices) {
    if (isViewOnly(device) && selection.contains(device.id.value_or(QString()))) return device;
  }
  return std::nullopt;
}

// The counterpart of firstViewOnlySelected(). With a, b and c selected, b view-only and c not on
// the panel, the result is just a, so it can be empty although the selection is not.
std::vector<Device> DevicesControl::selectedOperableDevices() const {
  const OrderedIdSet& selection =
      _container.read<DeviceManagerNotifier>().state().selectedDeviceIds;
  std::vector<Device> operable;
  for (const Device& device : _container.read<DeviceDataNotifier>().state().selectedDevices) {
    if (!isViewOnly(device) && selection.contains(device.id.value_or(QString()))) {
      operable.push_back(device);
    }
  }
  return operable;
}

// Answers true without asking when no selected phone is view-only or when the stored setting turns
// the hint off. Otherwise the coroutine stays suspended until the dialog is closed, so callers
// must check afterwards that the panel still exists.
QCoro::Task<bool> DevicesControl::passViewOnlyHint() {
  if (!firstViewOnlySelected()) co_return true;
  const SettingValue noHint = Global::getPersistentData(QStringLiteral("haveNoAccessDevice"));
  // A missing setting counts as not turned off, so the hint is shown.
  if (noHint.get<bool>() != nullptr && *noHint.get<bool>()) co_return true;
  auto asking = _container.read<DeviceDialogBuilders>().show(
      QStringLiteral("deviceBatchHintConfirmationDialog"), std::any());
  const QVariant answer = co_await std::move(asking);
  // The type is tested first because toBool() also converts other types, such as a nonzero number.
  // A dialog closed without a result gives an invalid QVariant, which counts as a refusal.
  co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

QCoro::Task<bool> DevicesControl::_judgeAccessDevice() {
  // Checked before the hint, since an empty selection has no view-only phone and would otherwise
  // pass.
  if (_container.read<DeviceManagerNotifier>().state().selectedDeviceIds.isEmpty()) {
    failureToast(kChooseDevices);
    co_return false;
  }
  auto hint = passViewOnlyHint();
  co_return co_await std::move(hint);
}

// Runs a menu command by its name after the two common checks: something is selected and the
// view-only hint is passed. The name is taken by value so that it lives in the coroutine's frame
// across the waits. A name that matches no branch ends without effect.
QCoro::Task<void> DevicesControl::_inkWellSubMenu(QString name, int type) {
  ProviderContainer* container = &_container;
  // The container's address and the flag are copied before the first wait, as members cannot be
  // reached once the panel is destroyed.
  const std::shared_ptr<bool> alive = _alive;
  if (container->read<DeviceManagerNotifier>().state().selectedDeviceIds.isEmpty()) {
    failureToast(kChooseDevices);
    co_return;
  }
  auto hint = passViewOnlyHint();
  const bool goOn = co_await std::move(hint);
  // The flag must be tested before the branches, because some of them call member functions that
  // read the panel's container.
  if (!goOn || !*alive) co_return;
  if (name == QStringLiteral("重启")) {
    device_actions::openDialog(container, QStringLiteral("deviceBatchRestartConfirmationDialog"));
  } else if (name == QStringLiteral("恢复出厂")) {
    device_actions::openDialog(container, QStringLiteral("deviceBatchResetConfirmationDialog"));
  } else if (name == QStringLiteral("随机")) {
    device_actions::openDialog(container, QStringLiteral("deviceBatchRandomConfirmationDialog"));
  } else if (name == QStringLiteral("自定义")) {
    auto changing = _changeDeviceBrand();
    co_await std::move(changing);
  } else if (name == QStringLiteral("手动设置机型")) {
    auto opening = device_actions::setModelManually(container);
    co_await std::move(opening);
  } else if (name == QStringLiteral("启动应用") || name == QStringLiteral("重启应用") ||
             name == QStringLiteral("停止应用")) {
    // The command is the first two characters of the title, for example 启动 from 启动应用, so a new app
    // command has to keep its verb in those two. It is set before the dialog is opened with the
    // current operation.
    const QString command = name.left(2);
    devices_control::setAppControlCommand(command);
    // The dialog changes the panel's own current operation; a click outside closes it.
    device_actions::openDialog(container, QStringLiteral("deviceBatchAppControlConfirmationDialog"),
                               std::any(devices_control::appControlOperation()), true);
  } else if (name == QStringLiteral("安装应用") || name == QStringLiteral("推送文件") ||
             name == QStringLiteral("卸载应用")) {
    // Cleared before the dialog opens, so files picked in an earlier round are not carried into
    // this one. Installing, pushing and uninstalling all open the same dialog.
    container->read<CloudFileSelection>().clearSelected();
    device_actions::openDialog(container, QStringLiteral("cloudFileSelect"));
  } else if (name == QStringLiteral("一键root")) {
    std::vector<QString> ids;
    for (const Device& device : selectedOperableDevices()) {
      ids.push_back(device.id.value_or(QString()));
    }
    // The selection was not empty above, but it may consist only of view-only phones or of ids
    // that are not on the panel.
    if (ids.empty()) {
      failureToast(kNoOperable);
      co_return;
    }
    try {
      RequestBatchManager request;
      request.productIds = std::move(ids);
      // Anything other than 1 means disable, so the menu entries have to pass their type
      // explicitly.
      request.root = type == 1;
      auto sending = device_module::batchManger(std::move(request), QStringLiteral("一键root"));
      const ApiResponse<BaseResponse> answer = co_await std::move(sending);
      // The error case comes first because message is dereferenced only there and data only in the
      // other branches. From the wait onward this branch uses locals alone, so it needs no further
      // test of the flag.
      if (answer.isError()) {
        failureToast(answer.message->msg().value_or(answer.message->toString()));
      } else if (answer.data->isSuccess()) {
        startDetached(
            VarnoDialog::showToast((type == 1 ? QStringLiteral("启用") : QStringLiteral("关闭")) +
                                       QStringLiteral("root权限成功"),
                                   true));
      } else {
        // The request got through but the server refused it, so the server's own text is shown.
        failureToast(answer.data->msg.value_or(QString()));
      }
    } catch (const std::exception& error) {
      failureToast(QStringLiteral("内部错误: ") + QString::fromUtf8(error.what()));
    }
  }
}

// Sends cloud ids, not the ids used for the selection. View-only phones are left out even when the
// user accepted the hint, and if nothing remains a toast explains why.
QCoro::Task<void> DevicesControl::_changeDeviceBrand() {
  std::vector<QString> cloudIds;
  for (const Device& device : selectedOperableDevices()) {
    cloudIds.push_back(device.cloudId.value_or(QString()));
  }
  if (cloudIds.empty()) {
    failureToast(kNoOperable);
    co_return;
  }
  // The ids are moved into the task and no member is used after the wait, so the panel may
  // disappear meanwhile.
  auto changing = device_actions::changeDeviceBrand(
      &_container, std::move(cloudIds), false, device_actions::BrandFetchFailure::failureMessage);
  co_await std::move(changing);
}

// Puts the phones' codes, not the internal ids, on the clipboard, separated by spaces.
void DevicesControl::copyIds() {
  const OrderedIdSet& selection =
      _container.read<DeviceManagerNotifier>().state().selectedDeviceIds;
  if (selection.isEmpty()) {
    failureToast(kChooseDevices);
    return;
  }
  const std::vector<Device>& panel = _container.read<DeviceDataNotifier>().state().selectedDevices;
  QStringList codes;
  // The outer loop runs over the selection, so the codes follow its order: selecting b before a
  // copies b's code first, whatever the panel's order.
  for (const QString& id : selection) {
    for (const Device& device : panel) {
      if (device.id.value_or(QString()) == id) {
        codes << device.code.value_or(QString());
        break;
      }
    }
  }
  QGuiApplication::clipboard()->setText(codes.join(' '));
  startDetached(VarnoDialog::showNotify(
      QStringLiteral("已复制") + QString::number(selection.size()) + QStringLiteral("台云手机ID"),
      NotifyKind::success));
}

// Moves the selected ids as they are, without looking them up on the panel and without the
// view-only hint. The empty case has its own wording.
QCoro::Task<void> DevicesControl::moveToGroup(QString groupId) {
  const OrderedIdSet selection = _container.read<DeviceManagerNotifier>().state().selectedDeviceIds;
  if (selection.isEmpty()) {
    failureToast(QStringLiteral("请选择需要移动的云机"));
    co_return;
  }
  std::vector<QString> ids(selection.begin(), selection.end());
  // The group id travels as a JSON string, which is empty for a group without an id.
  auto moving = device_actions::moveGroup(&_container, std::move(ids), Json(groupId.toStdString()),
                                          QStringLiteral("移动云机失败"));
  co_await std::move(moving);
}

// The dialog gets no argument, so only the selection's being non-empty is ensured here.
void DevicesControl::rename() {
  if (_container.read<DeviceManagerNotifier>().state().selectedDeviceIds.isEmpty()) {
    failureToast(kChooseDevices);
    return;
  }
  device_actions::openDialog(&_container, QStringLiteral("deviceBatchRenameConfirmationDialog"));
}

// Passes whole Device records, so the selected ids are matched with the panel's phones. View-only
// phones are included, unlike in selectedOperableDevices().
void DevicesControl::forcedRefresh() {
  const OrderedIdSet& selection =
      _container.read<DeviceManagerNotifier>().state().selectedDeviceIds;
  if (selection.isEmpty()) {
    failureToast(kChooseDevices);
    return;
  }
  std::vector<Device> devices;
  for (const Device& device : _container.read<DeviceDataNotifier>().state().selectedDevices) {
    if (selection.contains(device.id.value_or(QString()))) devices.push_back(device);
  }
  startDetached(_container.read<DeviceManagerNotifier>().setTokensCache(devices, true));
}

// Page 0 waits until the device tree's data is synced before the dialog opens; page 1, the task
// list, opens without that wait.
QCoro::Task<void> DevicesControl::_showRestartClockingDialog(int page) {
  ProviderContainer* container = &_container;
  const std::shared_ptr<bool> alive = _alive;
  if (page == 0) {
    auto syncing = container->read<DeviceTreeNotifier>().syncDevicesData();
    co_await std::move(syncing);
  }
  // Set after the sync and before the dialog opens. It goes through the local pointer because the
  // panel may have been destroyed during the wait.
  container->read<DeviceTreeNotifier>().setDeviceTreeType(DeviceTreeType::schedule);
  if (!*alive) co_return;
  // The page must stay an int inside the std::any, since the builder registered for this tag
  // throws for another type.
  device_actions::openDialog(container, QStringLiteral("deviceRestart"), std::any(page));
}

// The authorization, transfer and restart dialogs share one device tree notifier, so each sets its
// own tree type before it is shown; otherwise the type of the dialog opened last would remain.
QCoro::Task<void> DevicesControl::_showAuthorizationDialog(int page) {
  _container.read<DeviceTreeNotifier>().setDeviceTreeType(DeviceTreeType::authorize);
  auto showing =
      _container.read<DeviceDialogBuilders>().show(QStringLiteral("deviceAuth"), std::any(page));
  co_await std::move(showing);
}

// Works like _showAuthorizationDialog(), with the transfer type. The task lasts as long as the
// show does, and nothing of the panel is used after the wait.
QCoro::Task<void> DevicesControl::_showDeviceTransfer(int page) {
  _container.read<DeviceTreeNotifier>().setDeviceTreeType(DeviceTreeType::transfer);
  auto showing = _container.read<DeviceDialogBuilders>().show(QStringLiteral("deviceTransfer"),
                                                              std::any(page));
  co_await std::move(showing);
}
