/*
 * Builds the input blocks for a scheduled restart, checks the numbers they give and words the
 * toasts for a failed call. form() gives each field a callback bound to its RestartField; the
 * field turns its text into an int, which a caller can store with assign() and test with
 * problem(). After a call, succeeded() judges the response, and showRefusal() or showError() tells
 * the user. Nothing is kept here between calls: the settings belong to the caller.
 */
#include "screen/device/schedule/restart_settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_field/numeric_varno_text_field.h"
#include "screen/user/account/account_flow.h"

namespace restart_settings {

namespace {

constexpr int kRestartSettingsFieldWidth = 70;
constexpr int kFieldHeight = 36;

QLabel* text(const QString& content) {
  auto* label = new QLabel(content);
  label->setFont(varnoFont(14));
  return label;
}

// A bold heading after a small accent bar.
QWidget* heading(const QString& title) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* bar = new QWidget;
  bar->setFixedSize(4, 16);
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setStyleSheet(QStringLiteral("background: #5F2FF9; border-radius: 2px;"));
  layout->addWidget(bar);
  auto* label = new QLabel(title);
  label->setFont(varnoFont(16, QFont::Bold));
  layout->addWidget(label);
  layout->addStretch();
  return row;
}

// The change callback ignores its flag and passes on every change, so clearing the field reports 0
// and problem() gets to judge it. toInt also gives 0 for text that is not an integer in range.
QWidget* field(const char* name, int max, std::optional<QString> initial,
               std::function<void(int)> onValue) {
  VarnoTextFieldOptions options;
  options.width = kRestartSettingsFieldWidth;
  options.height = kFieldHeight;
  options.hint = QStringLiteral("0");
  options.text = std::move(initial);
  options.clearIcon = VarnoTextField::standardClearIcon;
  options.padding = {8, 0, 4, 0};
  options.onChanged = [onValue = std::move(onValue)](bool, const QString& value) {
    onValue(value.isEmpty() ? 0 : value.toInt());
  };
  auto* input = new NumericVarnoTextField(options, {NumericType::positiveInteger}, max);
  input->setObjectName(QString::fromLatin1(name));
  return input;
}

}  // namespace

// Returns the first problem found, so a loop count of 0 hides an interval that is too short. With
// one loop, 0 h 2 min 59 s is refused, while 0 h 3 min 0 s and 1 h 0 min 0 s pass.
std::optional<QString> problem(const RestartSettings& settings) {
  if (settings.circulateNum <= 0) return QStringLiteral("重启次数需大于0");
  if (settings.hour == 0 && settings.minute < 3) return QStringLiteral("重启时间间隔不能小于3分钟");
  return std::nullopt;
}

// The switch has no default, so a value added to RestartField changes nothing here until it gets
// its own case.
void assign(RestartSettings& settings, RestartField which, int value) {
  switch (which) {
    case RestartField::hour:
      settings.hour = value;
      break;
    case RestartField::minute:
      settings.minute = value;
      break;
    case RestartField::second:
      settings.second = value;
      break;
    case RestartField::circulateNum:
      settings.circulateNum = value;
      break;
  }
}

QWidget* form(std::array<std::optional<QString>, 4> initialTexts,
              std::function<void(RestartField, int)> onChange) {
  // Binds a field to onChange by value, because the callbacks run after form() has returned and
  // its locals are gone.
  const auto report = [onChange](RestartField which) {
    return [onChange, which](int value) { onChange(which, value); };
  };
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  column->addWidget(heading(QStringLiteral("设置时间间隔")));
  auto* interval = new QHBoxLayout;
  interval->setSpacing(8);
  interval->addWidget(field("hours", 71, initialTexts[0], report(RestartField::hour)));
  interval->addWidget(text(QStringLiteral("时")));
  interval->addWidget(field("minutes", 59, initialTexts[1], report(RestartField::minute)));
  interval->addWidget(text(QStringLiteral("分")));
  interval->addWidget(field("seconds", 59, initialTexts[2], report(RestartField::second)));
  interval->addWidget(text(QStringLiteral("秒")));
  interval->addStretch();
  // The widgets in this row have no parent until now; adding the row to the column puts them under
  // box, which then owns them.
  column->addLayout(interval);

  column->addWidget(heading(QStringLiteral("设置循环次数")));
  auto* loops = new QHBoxLayout;
  loops->setSpacing(8);
  loops->addWidget(text(QStringLiteral("循环")));
  loops->addWidget(field("loops", 99, initialTexts[3], report(RestartField::circulateNum)));
  loops->addWidget(text(QStringLiteral("次")));
  loops->addStretch();
  column->addLayout(loops);
  return box;
}

// For prefix "A", separator ":" and message " busy " the result is "A:busy" with trim and "A: busy
// " without. When there is no message the separator is left out too.
QString failureText(const QString& prefix, const ApiResponse<BaseResponse>& response,
                    const QString& separator, bool trim) {
  if (!response.data || !response.data->msg || response.data->msg->isEmpty()) return prefix;
  return prefix + separator + (trim ? response.data->msg->trimmed() : *response.data->msg);
}

void showRefusal(const QString& prefix, const ApiResponse<BaseResponse>& response) {
  account_flow::showToast(failureText(prefix, response, QStringLiteral("："), true), false);
}

void showError(const std::exception& error) {
  account_flow::showToast(QStringLiteral("设置定时重启失败: ") + QString::fromUtf8(error.what()),
                          false);
}

bool succeeded(const ApiResponse<BaseResponse>& response) {
  return !response.isError() && response.data && response.data->isSuccess();
}

}  // namespace restart_settings
