/*
 * Builds a form that shows three durations as text and takes a number of hours, then sends that
 * number to the server for one authorisation. The constructor fills the box through body(), which
 * creates the field and the button and ties them together through _hours: typing updates _hours,
 * and _hours decides whether the button is enabled. Confirming runs confirm(), which copies the id
 * and the hours into a request, waits for the step and dismisses the dialog by its tag if the step
 * succeeded.
 */
#include "screen/device/auth/add_auth_time_confirmation_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/widgets/varno_bubble_container.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/numeric_varno_text_field.h"
#include "screen/device/records/form_widgets.h"
#include "screen/device/records/record_actions.h"
#include "screen/user/account/account_flow.h"

namespace {

// Closing goes through this tag, so the close and cancel handlers need no pointer to the dialog.
const QString kAddAuthTimeConfirmationDialogTag =
    QString::fromLatin1(AddAuthTimeConfirmationDialog::tag);

VarnoDialogBoxOptions addAuthTimeConfirmationDialogBoxOptions() {
  VarnoDialogBoxOptions options;
  options.title = QStringLiteral("追加时长");
  options.onClose = [] { account_flow::dismiss(kAddAuthTimeConfirmationDialogTag); };
  return options;
}

// All three durations pass through here, so the rows of the grid are formatted alike.
QString durationText(methods::Duration duration) {
  return methods::formatDuration(duration, {.onlyShowDaysBeyond = std::nullopt});
}

QLabel* label(const QString& text, const QString& name, QWidget* parent) {
  auto* made = new QLabel(text, parent);
  made->setObjectName(name);
  return made;
}

}  // namespace

AddAuthTimeConfirmationDialog::AddAuthTimeConfirmationDialog(QString id,
                                                             methods::Duration authDuration,
                                                             methods::Duration authEndDuration,
                                                             methods::Duration maxDuration)
    : VarnoDialogBox(380, 360, new QWidget, addAuthTimeConfirmationDialogBoxOptions()),
      _id(std::move(id)) {
  auto* layout = new QVBoxLayout(child());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(body(authDuration, authEndDuration, maxDuration));
}

// Must run once, from the constructor: it assigns _field and _confirm, which the accessors and the
// typing handler use. The three durations only feed labels and are not kept.
QWidget* AddAuthTimeConfirmationDialog::body(methods::Duration authDuration,
                                             methods::Duration authEndDuration,
                                             methods::Duration maxDuration) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 12, 24, 20);
  column->setSpacing(10);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(10);
  grid->addWidget(label(QStringLiteral("已授权时长"), {}, content), 0, 0);
  grid->addWidget(label(durationText(authDuration), QStringLiteral("authDuration"), content), 0, 1);
  grid->addWidget(label(QStringLiteral("已授权剩余时长"), {}, content), 1, 0);
  grid->addWidget(label(durationText(authEndDuration), QStringLiteral("authEndDuration"), content),
                  1, 1);
  grid->addWidget(label(QStringLiteral("可追加授权时长"), {}, content), 2, 0);
  grid->addWidget(label(durationText(maxDuration), QStringLiteral("maxDuration"), content), 2, 1);
  grid->addWidget(label(QStringLiteral("追加时长"), {}, content), 3, 0);

  VarnoTextFieldOptions options;
  options.width = 180;
  options.hint = QStringLiteral("请输入追加时长");
  options.suffix = new QLabel(QStringLiteral("小时"));
  // Reads _confirm, which is assigned further down in body(), so this handler must not run before
  // body() has finished.
  options.onChanged = [this](bool, const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // Text that is empty or does not fit an int makes toInt fail and counts as 0. "12" gives 12
    // and enables the button; "" or "3000000000" gives 0 and disables it.
    _hours = ok ? value : 0;
    _confirm->setDisabledState(_hours == 0);
  };
  _field = new NumericVarnoTextField(std::move(options),
                                     {NumericType::positiveInteger, NumericType::negativeInteger},
                                     std::nullopt, std::nullopt, content);
  _field->setObjectName(QStringLiteral("hours"));
  grid->addWidget(_field, 3, 1);
  column->addLayout(grid);

  // The typed hours are not compared with maxDuration here. They are sent as typed, and this hint
  // tells the user how an excess is treated.
  auto* hint = new QLabel(QStringLiteral(
      "追加授权的时长不能多于云手机可授权剩余的时长，否则追加时长会默认为最大可授权剩余时长。"));
  hint->setWordWrap(true);
  hint->setStyleSheet(QStringLiteral("color:#FF8A00;font-size:12px;"));
  VarnoBubbleContainerOptions bubble;
  bubble.height = 60;
  bubble.childAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  column->addWidget(new VarnoBubbleContainer(hint, bubble, content));
  column->addStretch();

  _confirm = form_widgets::confirmationButtons(
      column, QStringLiteral("确认"),
      [] { account_flow::dismiss(kAddAuthTimeConfirmationDialogTag); },
      [this] { startDetached(this->confirm()); }, content);
  // Matches the initial _hours of 0, since the typing handler sets the button state only after a
  // change.
  _confirm->setDisabledState(true);
  return content;
}

// Copies the id and the hours before the first wait, so typing while the request runs does not
// change what is sent.
QCoro::Task<void> AddAuthTimeConfirmationDialog::confirm() {
  AuthAddTimesData entry;
  entry.authId = _id;
  entry.time = _hours;
  // The request takes a list, so the single entry is wrapped in one. The lambda captures the list
  // by value and does not touch the dialog.
  std::vector<AuthAddTimesData> times{entry};
  auto step = record_actions::runStep(
      QStringLiteral("正在追加授权时长..."), [times]() -> QCoro::Task<void> {
        auto request = device_module::deviceAuthAddTimes(times);
        const ApiResponse<BaseResponse> response = co_await std::move(request);
        record_actions::requireSuccess(response);
      });
  const bool done = co_await std::move(step);
  // On failure the dialog is not dismissed from here. No member is read after the wait, so this
  // line does not depend on the dialog still existing.
  if (done) account_flow::dismiss(kAddAuthTimeConfirmationDialogTag, true);
}
