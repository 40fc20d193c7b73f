/*
 * Lets the user enter a restart interval and a repeat count, pick devices in a tree and send the
 * schedule for them. The form writes each change into one shared settings object, and the confirm
 * button's coroutine reads that object and the selection in DeviceTreeNotifier when it is pressed.
 * It checks both, opens the loading overlay, sends the request and reports the outcome before
 * closing the overlay.
 */
#include "screen/device/schedule/device_restart_clocking_config.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <any>

#include "commons/detached_task.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "provider/device_data.h"
#include "provider/device_dialog_builders.h"
#include "provider/device_tree.h"
#include "provider/provider_container.h"
#include "screen/device/tree/devices_tree_common.h"
#include "screen/user/account/account_flow.h"

namespace restart_config {

// One object for the whole process, made at first use and handed out by reference, so callers
// write straight into it. The same four starting numbers also stand in reset and in the view's
// constructor, and have to be changed together.
RestartSettings& values() {
  static RestartSettings settings{0, 3, 0, 0};
  return settings;
}

void reset() { values() = RestartSettings{0, 3, 0, 0}; }

}  // namespace restart_config

// The limits given here are only text. The check that refuses input is restart_settings::problem,
// so a changed limit has to be changed in both places.
const QString DeviceRestartClockingConfig::notes = QStringLiteral(
    "设置说明： \n"
    "1.所选云手机按照所设置时间间隔及循环次数进行重启，循环次数限制1-99次。 \n"
    "2.云手机自动重启过程中，需要完全启动后，才会按照设定时间间隔执行重启操作，最小值0小时3分0秒，"
    "最大值71小时59分59秒。 \n"
    "3.设置定时重启时，云手机剩余时长小于定时重启循环总时长，设置定时重启会失败。 \n"
    "4.已经设置定时重启任务的云手机，不能进行授权、转移操作，可取消定时重启后进行授权、转移操作。 "
    "\n"
    "5.已授权出去的云手机不能设置定时重启任务。");

DeviceRestartClockingConfig::DeviceRestartClockingConfig(ProviderContainer& container,
                                                         QWidget* parent)
    : QWidget(parent), _container(container) {
  // Every showing starts from the same values; the fields then write theirs as they come in.
  restart_config::values() = RestartSettings{0, 3, 0, 0};

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 16, 20, 16);
  auto* top = new QHBoxLayout;
  column->addLayout(top, 1);

  auto* left = new QVBoxLayout;
  // The starting texts repeat the values stored above, 0, 3 and 0, and must stay in step with
  // them; the fourth field gets no text. The callback captures nothing, as it writes to the shared
  // settings and not to this view.
  left->addWidget(restart_settings::form(
      {QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("0"), std::nullopt},
      [](RestartField which, int value) {
        restart_settings::assign(restart_config::values(), which, value);
      }));
  left->addStretch();
  auto* note = new QLabel(notes);
  note->setObjectName(QStringLiteral("notes"));
  note->setWordWrap(true);
  note->setFont(varnoFont(12));
  note->setStyleSheet(QStringLiteral("color: #999999;"));
  left->addWidget(note);
  top->addLayout(left, 1);
  top->addSpacing(20);
  auto* tree = new DevicesTreeCommon(container, DeviceTreeType::schedule);
  tree->setObjectName(QStringLiteral("deviceTree"));
  tree->setFixedSize(280, 476);
  top->addWidget(tree, 0, Qt::AlignTop);

  auto* bar = new QHBoxLayout;
  bar->addStretch();
  auto* confirm = new VarnoTextButton(QStringLiteral("确认设置"),
                                      {.onPressedAsync = [this] { return _restartConfigDevice(); },
                                       .width = 88,
                                       .height = 32,
                                       .radius = 4});
  confirm->setObjectName(QStringLiteral("confirm"));
  bar->addWidget(confirm);
  column->addLayout(bar);
}

QCoro::Task<void> DeviceRestartClockingConfig::_restartConfigDevice() {
  // A copy, so the values checked are the values sent, whatever the fields or a reset later write
  // to the shared object.
  const RestartSettings settings = restart_config::values();
  // This check and the one for an empty selection return before the loading overlay opens, so
  // neither has to close it.
  if (const std::optional<QString> problem = restart_settings::problem(settings)) {
    account_flow::showToast(*problem, false);
    co_return;
  }
  std::vector<QString> ids;
  for (const Device& device : _container.read<DeviceTreeNotifier>().state().selectedDevices) {
    // Devices without an id are left out: of three selected with one lacking an id, two are sent.
    // If none has an id, this counts as no selection.
    if (device.id) ids.push_back(*device.id);
  }
  if (ids.empty()) {
    account_flow::showToast(QStringLiteral("请选择要重启的云机"), false);
    co_return;
  }
  // The view can be deleted while the request is under way, for example by a tab switch. After the
  // co_await the code therefore uses only locals: the container pointer taken here, and `alive` to
  // tell whether the view still exists.
  const QPointer<DeviceRestartClockingConfig> alive(this);
  ProviderContainer* container = &_container;
  DialogService::instance().showLoading(QStringLiteral("设置定时重启中..."));
  try {
    DeviceRestartConfig request;
    request.userProductIds = std::move(ids);
    request.hour = settings.hour;
    request.minute = settings.minute;
    request.second = settings.second;
    request.circulateNum = settings.circulateNum;
    auto sent = device_module::deviceRestartConfig(std::move(request));
    const ApiResponse<BaseResponse> response = co_await std::move(sent);
    // A refusal the server answered is handled here; a call that throws goes to the handler below.
    if (!restart_settings::succeeded(response)) {
      restart_settings::showRefusal(QStringLiteral("设置定时重启失败"), response);
    } else {
      // Started and not awaited, so the overlay need not wait for the device data. It runs even
      // when the view is gone, unlike the confirmation dialog, which needs the view.
      startDetached(container->read<DeviceDataNotifier>().syncDevicesData());
      container->read<DeviceTreeNotifier>().setDeviceTreeType(DeviceTreeType::schedule);
      if (alive) {
        // The container is passed as a parameter and not captured: a coroutine keeps its
        // parameters in its own frame, while this temporary lambda, and any captures with it, is
        // destroyed at the end of the statement.
        startDetached([](ProviderContainer* owner) -> QCoro::Task<void> {
          auto shown = owner->read<DeviceDialogBuilders>().show(
              QStringLiteral("successConfirmationDialog"), std::any(QStringLiteral("设置成功")));
          co_await std::move(shown);
        }(container));
      }
    }
  } catch (const std::exception& error) {
    restart_settings::showError(error);
  }
  // Reached after success, a refusal and a caught exception alike, so the overlay does not stay
  // open after any of them.
  DialogService::instance().closeLoading();
}
