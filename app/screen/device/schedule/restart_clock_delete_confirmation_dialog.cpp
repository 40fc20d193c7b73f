/*
 * Asks for confirmation, then deletes one task or the ticked ones. The confirm button runs
 * confirm, which gathers the ids, waits for _clearDeviceRestartRecord to send them, and then
 * refreshes the list and closes the dialog. Failures are reported inside _clearDeviceRestartRecord
 * and not passed on, so the steps after it run in either case.
 */
#include "screen/device/schedule/restart_clock_delete_confirmation_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/widgets/varno_dialog_box.h"
#include "screen/device/dialog_buttons.h"
#include "screen/device/schedule/restart_event_data_source.h"
#include "screen/device/schedule/restart_settings.h"
#include "screen/user/account/account_flow.h"

const QString RestartClockDeleteConfirmationDialog::tag =
    QStringLiteral("restartClockDeleteConfirmationDialog");

// Here kind chooses only the wording; which tasks are deleted is settled in confirm, when the
// button is pressed.
RestartClockDeleteConfirmationDialog::RestartClockDeleteConfirmationDialog(
    int kind, QString taskId, QPointer<RestartEventDataSource> source, QWidget* parent)
    : QWidget(parent), _kind(kind), _taskId(std::move(taskId)), _source(std::move(source)) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 16, 24, 20);
  auto* text = new QLabel(
      kind == 1
          ? QStringLiteral("删除定时任务后，对应云手机会停用定时重启，确认要删除吗？")
          : QStringLiteral("批量删除定时任务后，对应云手机会停用定时重启，确认要批量删除吗？"));
  text->setObjectName(QStringLiteral("message"));
  text->setWordWrap(true);
  column->addWidget(text, 1);
  column->addWidget(dialog_buttons::row(tag, QStringLiteral("确认"), [this] { return confirm(); },
                                        {.height = 32, .outlinedCancel = true, .radius = 4}));

  VarnoDialogBoxOptions options;
  options.title = kind == 1 ? QStringLiteral("确认删除") : QStringLiteral("确认批量删除");
  options.onClose = [] { account_flow::dismiss(tag); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new VarnoDialogBox(380, 240, body, options));
}

// Uses no member, so it can finish even if the dialog is destroyed during the request. The loading
// notice is closed before a toast appears, on the normal path and in the handler alike.
QCoro::Task<void> RestartClockDeleteConfirmationDialog::_clearDeviceRestartRecord(QStringList ids) {
  DialogService::instance().showLoading(QStringLiteral("正在删除重启记录..."));
  RequestRestartDelete request;
  request.ids = std::vector<QString>(ids.begin(), ids.end());
  try {
    auto sent = device_module::deviceRestartDelete(std::move(request));
    const ApiResponse<BaseResponse> response = co_await std::move(sent);
    DialogService::instance().closeLoading();
    if (!restart_settings::succeeded(response)) {
      account_flow::showToast(restart_settings::failureText(QStringLiteral("删除重启记录操作失败"),
                                                            response, QStringLiteral(": "), false),
                              false);
    }
  } catch (...) {
    DialogService::instance().closeLoading();
    account_flow::showFailure(std::current_exception());
  }
}

QCoro::Task<void> RestartClockDeleteConfirmationDialog::confirm() {
  // Everything needed after the request is copied into locals first, because the dialog may be
  // gone by then.
  const QPointer<RestartClockDeleteConfirmationDialog> alive(this);
  const QPointer<RestartEventDataSource> source = _source;
  const int kind = _kind;
  QStringList ids;
  if (kind == 1) {
    // Unticks the task first; otherwise its id would stay in the selection after the task is
    // deleted.
    if (source) source->setSelected(_taskId, false);
    ids << _taskId;
  } else if (source) {
    // The ids are read at the press of the button, not when the dialog was opened.
    ids = source->selectedIds();
  }
  auto cleared = _clearDeviceRestartRecord(std::move(ids));
  co_await std::move(cleared);
  if (source) {
    startDetached(source->refresh());
    // The batch's ids are still ticked at this point and would be counted and sent again with the
    // next batch. For a single task the other ticks are kept.
    if (kind != 1) source->clearSelection();
  }
  if (alive) account_flow::dismiss(tag);
}
