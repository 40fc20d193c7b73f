/*
 * Lets the user enter a new interval and loop count for one task and sends them. Each field edit
 * is written straight into _values through the form's callback. The confirm button runs
 * _resetRestartConfigDevice, which checks those values, sends the update and, on success,
 * refreshes the list and closes the dialog.
 */
#include "screen/device/schedule/restart_clock_reset_confirmation_dialog.h"

#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/widgets/varno_dialog_box.h"
#include "screen/device/dialog_buttons.h"
#include "screen/device/schedule/restart_event_data_source.h"
#include "screen/user/account/account_flow.h"

const QString RestartClockResetConfirmationDialog::tag =
    QStringLiteral("restartClockResetConfirmationDialog");

RestartClockResetConfirmationDialog::RestartClockResetConfirmationDialog(
    RestartSettings initial, QString taskId, QPointer<RestartEventDataSource> source,
    QWidget* parent)
    : QWidget(parent), _values(initial), _id(std::move(taskId)), _source(std::move(source)) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 12, 24, 20);
  // The callback names the field that changed, so one assign call serves the whole form. Fields
  // that are left alone keep the value from the initial settings.
  column->addWidget(restart_settings::form({}, [this](RestartField which, int value) {
    restart_settings::assign(_values, which, value);
  }));
  column->addStretch();
  column->addWidget(dialog_buttons::row(tag, QStringLiteral("确认修改"),
                                        [this] { return _resetRestartConfigDevice(); },
                                        {.height = 32, .outlinedCancel = true, .radius = 4}));

  VarnoDialogBoxOptions options;
  options.title = QStringLiteral("重新设置重启任务");
  options.onClose = [] { account_flow::dismiss(tag); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new VarnoDialogBox(380, 310, body, options));
}

// Checks run before anything is sent, and only the first problem is shown: 80 hours with 70
// minutes reports the hours alone.
QCoro::Task<void> RestartClockResetConfirmationDialog::_resetRestartConfigDevice() {
  const RestartSettings values = _values;
  std::optional<QString> problem;
  // The limits are exclusive: 71 hours, 59 minutes and 59 seconds pass these three tests, while 72
  // hours or 60 minutes do not.
  if (values.hour >= 72) {
    problem = QStringLiteral("小时的设置不能超过72小时");
  } else if (values.minute >= 60) {
    problem = QStringLiteral("分钟的设置不能超过60分钟");
  } else if (values.second >= 60) {
    problem = QStringLiteral("秒的设置不能大于60秒");
  } else {
    // The shared check runs only when each part is within its limit.
    problem = restart_settings::problem(values);
  }
  if (problem) {
    account_flow::showToast(*problem, false);
    co_return;
  }
  // Dialog and source can both disappear during the request, so each is watched by its own weak
  // pointer.
  const QPointer<RestartClockResetConfirmationDialog> alive(this);
  const QPointer<RestartEventDataSource> source = _source;
  DialogService::instance().showLoading(QStringLiteral("重设定时重启中..."));
  try {
    DeviceUpdateConfig request;
    request.id = _id;
    request.hour = values.hour;
    request.minute = values.minute;
    request.second = values.second;
    request.circulateNum = values.circulateNum;
    auto sent = device_module::deviceUpdateConfig(std::move(request));
    const ApiResponse<BaseResponse> response = co_await std::move(sent);
    if (!restart_settings::succeeded(response)) {
      // After a refusal the dialog stays open with its values, so the user can correct them and
      // try again.
      restart_settings::showRefusal(QStringLiteral("设置失败"), response);
    } else {
      // The refresh runs detached, so the dialog closes without waiting for the new list.
      if (source) startDetached(source->refresh());
      if (alive) account_flow::dismiss(tag);
    }
  } catch (const std::exception& error) {
    restart_settings::showError(error);
  }
  // Reached after success, refusal and a caught exception alike, so the loading notice is closed
  // in one place.
  DialogService::instance().closeLoading();
}
