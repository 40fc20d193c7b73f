/*
 * Asks for confirmation and then ends authorisations on the server, either a given list of records
 * or all records of one direction. The direction, the "all" flag and the number of ids select the
 * title and the text through one shared scope rule, so the two stay in step. The confirm button
 * starts confirm(), which copies the members, sends the cancel-all or the batch request, checks
 * the response and syncs the device data. The dialog is dismissed with true only when that whole
 * step succeeded.
 */
#include "screen/device/auth/clear_auth_time_confirmation_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/widgets/varno_text_button.h"
#include "provider/device_data.h"
#include "provider/provider_container.h"
#include "screen/device/records/form_widgets.h"
#include "screen/device/records/record_actions.h"
#include "screen/user/account/account_flow.h"

namespace {

const QString kClearAuthTimeConfirmationDialogTag =
    QString::fromLatin1(ClearAuthTimeConfirmationDialog::tag);

enum class Scope { one, batch, all };

// The flag wins over the count, so all with an empty list is Scope::all. Without the flag, 3 ids
// give batch and 1 gives one; a count of 0 also falls to one.
Scope scopeOf(bool all, std::size_t count) {
  if (all) return Scope::all;
  return count > 1 ? Scope::batch : Scope::one;
}

VarnoDialogBoxOptions boxOptions(const QString& title) {
  VarnoDialogBoxOptions options;
  options.title = title;
  options.onClose = [] { account_flow::dismiss(kClearAuthTimeConfirmationDialogTag); };
  return options;
}

}  // namespace

// Direction 0 picks the cancel wording and any other value the give-back wording. For example,
// direction 0 with 3 ids and no flag gives "确认批量取消授权".
QString ClearAuthTimeConfirmationDialog::titleFor(int direction, bool all, std::size_t count) {
  switch (scopeOf(all, count)) {
    case Scope::one:
      return direction == 0 ? QStringLiteral("确认取消授权") : QStringLiteral("确认归还云手机");
    case Scope::batch:
      return direction == 0 ? QStringLiteral("确认批量取消授权")
                            : QStringLiteral("确认批量归还云手机");
    // Leaves the switch for the return below it, which gives the function a result on every path.
    case Scope::all:
      break;
  }
  return direction == 0 ? QStringLiteral("确认全部取消授权") : QStringLiteral("确认归还全部云手机");
}

// Uses the same scope rule as titleFor(), so a new scope needs a case in both.
QString ClearAuthTimeConfirmationDialog::textFor(int direction, bool all, std::size_t count) {
  switch (scopeOf(all, count)) {
    case Scope::one:
      return direction == 0
                 ? QStringLiteral(
                       "取消授权后，被授权者将无法继续使用该云手机，请谨慎操作，"
                       "确认取消授权吗？")
                 : QStringLiteral("云手机归还后，本账号将无法继续使用此云手机，确认要归还吗？");
    case Scope::batch:
      return direction == 0 ? QStringLiteral(
                                  "批量取消授权后，被授权者将无法继续使用对应云手机，请谨慎操作，"
                                  "确认批量取消授权吗？")
                            : QStringLiteral(
                                  "批量云手机归还后，本账号将无法继续使用此批云手机，"
                                  "确认要归还吗？");
    case Scope::all:
      break;
  }
  return direction == 0 ? QStringLiteral(
                              "全部取消授权后，被授权者将无法继续使用对应云手机，"
                              "请谨慎操作，确认全部取消授权吗？")
                        : QStringLiteral(
                              "全部云手机归还后，本账号将无法继续使用全部被授权的"
                              "云手机，确认要归还吗？");
}

// The base is initialised before the members, so ids.size() in the title is read while ids still
// holds its records. The move into _ids comes after that.
ClearAuthTimeConfirmationDialog::ClearAuthTimeConfirmationDialog(ProviderContainer& container,
                                                                 int direction, bool all,
                                                                 std::vector<QString> ids)
    : VarnoDialogBox(380, 225, new QWidget, boxOptions(titleFor(direction, all, ids.size()))),
      _container(container),
      _direction(direction),
      _all(all),
      _ids(std::move(ids)) {
  auto* column = new QVBoxLayout(child());
  column->setContentsMargins(24, 16, 24, 20);
  // Counts _ids, not the parameter ids, which was emptied by the move above.
  auto* text = new QLabel(textFor(direction, all, _ids.size()), child());
  text->setObjectName(QStringLiteral("message"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text, 1);

  form_widgets::confirmationButtons(
      column, QStringLiteral("确认"),
      [] { account_flow::dismiss(kClearAuthTimeConfirmationDialogTag); },
      [this] { startDetached(this->confirm()); }, child());
}

QCoro::Task<void> ClearAuthTimeConfirmationDialog::confirm() {
  // The locals keep the lambda independent of the dialog: [=] copies them, whereas naming a member
  // inside it would capture this. The container is held as a pointer so that only the address is
  // copied.
  ProviderContainer* container = &_container;
  const int direction = _direction;
  const bool all = _all;
  const std::vector<QString> ids = _ids;
  auto step =
      record_actions::runStep(QStringLiteral("正在结束授权..."), [=]() -> QCoro::Task<void> {
        ApiResponse<BaseResponse> response;
        if (all) {
          // The server call numbers the directions from 1, so direction 0 is sent as 1 and
          // direction 1 as 2.
          auto request = device_module::deviceAuthCancelAll(direction + 1);
          response = co_await std::move(request);
        } else {
          // A single record also takes this path, as a batch of one.
          RequestBatchCancelAuth body;
          body.authIds = ids;
          auto request = device_module::deviceAuthCancelBatch(body);
          response = co_await std::move(request);
        }
        // The response is checked before the sync, and both belong to the step, so the progress
        // text covers the sync too.
        record_actions::requireSuccess(response);
        auto sync = container->read<DeviceDataNotifier>().syncDevicesData();
        co_await std::move(sync);
      });
  const bool done = co_await std::move(step);
  // Reads only the tag and the result, no member, after the wait. On failure the dialog is not
  // dismissed from here.
  if (done) account_flow::dismiss(kClearAuthTimeConfirmationDialogTag, true);
}
