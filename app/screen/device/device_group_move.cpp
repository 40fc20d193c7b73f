/*
 * Builds the sub-menu for moving a phone and carries out the move. The menu holds only a deferred
 * loader; when it runs, it reads the groups and makes one action for each, and triggering an
 * action starts moveGroup detached. Refusals and failed requests are turned into exceptions there,
 * so the toast is made in the handlers alone.
 */
#include "screen/device/device_group_move.h"

#include <QAction>

#include "commons/detached_task.h"
#include "commons/network/app_exception.h"
#include "commons/network/model/request_move_group.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_menu_widget_builder.h"
#include "provider/device_data.h"
#include "provider/provider_container.h"
#include "screen/device/group_name.h"

namespace device_group_move {
namespace {

QCoro::Task<QList<QAction*>> groupActions(ProviderContainer* container, Device device) {
  auto reading = container->read<DeviceDataNotifier>().state().getDeviceGroupInfoList(
      QStringLiteral("sort"), QStringLiteral("ASC"));
  const std::vector<DeviceGroupInfo> groups = co_await std::move(reading);
  QList<QAction*> actions;
  for (const DeviceGroupInfo& info : groups) {
    const QString id = info.group.id.value_or(QString());
    const bool current = device.groupId == info.group.id;
    // The actions have no parent here; whoever receives the list takes them over.
    auto* action = new QAction(displayedGroupName(info.group.name) +
                               (current ? QStringLiteral("(当前组)") : QString()));
    // A disabled action can't be triggered by the user, so a phone is never sent to the group it
    // is already in through this menu.
    action->setEnabled(!current);
    // Everything is captured by value and passed on by value, so a started move doesn't depend on
    // the menu or the action, which may be gone before the server answers.
    QObject::connect(action, &QAction::triggered,
                     [container, device, id] { startDetached(moveGroup(container, device, id)); });
    actions << action;
  }
  co_return actions;
}

}  // namespace

QCoro::Task<void> moveGroup(ProviderContainer* container, Device device, QString groupId) {
  DialogService::instance().showLoading(QStringLiteral("正在移动云机..."));
  try {
    RequestMoveGroup request;
    request.userProductIds = std::vector<QString>{device.id.value_or(QString())};
    request.userMobileGroupId = groupId.toStdString();
    auto moving = device_module::moveGroup(std::move(request));
    const ApiResponse<BaseResponse> answer = co_await std::move(moving);
    if (answer.isError() && answer.message) answer.message->raise();
    // Covers an error without a message too. The exception carries neither code nor msg, so the
    // toast falls back to toString().
    if (!answer.data) throw AppException(std::nullopt, std::nullopt);
    if (!answer.data->isSuccess()) throw AppException(answer.data->intCode(), answer.data->msg);
    auto syncing = container->read<DeviceDataNotifier>().syncDevicesData();
    // Awaited before the overlay closes, so the tables are reloaded by the time the user can act
    // again.
    co_await std::move(syncing);
  } catch (const AppException& error) {
    startDetached(VarnoDialog::showToast(error.msg().value_or(error.toString()), false));
  } catch (const std::exception& error) {
    startDetached(VarnoDialog::showToast(QString::fromUtf8(error.what()), false));
  }
  DialogService::instance().closeLoading();
}

void addMoveGroupMenu(VarnoContextMenu& menu, ProviderContainer& container, const Device& device) {
  VarnoContextMenu* groups = menu.addVarnoMenu(QStringLiteral("移动到分组"));
  // The loader runs after this function has returned, so it keeps its own copy of the device and
  // the container's address instead of the references.
  groups->addDeferred([container = &container, device] { return groupActions(container, device); });
}

}  // namespace device_group_move
