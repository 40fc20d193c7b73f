#pragma once

#include <QString>
#include <array>
#include <exception>
#include <functional>
#include <optional>

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"

class QWidget;

// The interval and the number of loops of a scheduled restart, as the forms hold them (an empty
// field counts as 0).
struct RestartSettings {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int circulateNum = 0;
};

// The four fields of the forms, in the order the values are listed.
enum class RestartField { hour, minute, second, circulateNum };

namespace restart_settings {

// What stops a task from being sent: a loop count of 0 or less ("重启次数需大于0"), then an
// interval under three minutes ("重启时间间隔不能小于3分钟"; the seconds take no part). None when
// the values may go to the server.
std::optional<QString> problem(const RestartSettings& settings);

// Writes one field's value into the settings.
void assign(RestartSettings& settings, RestartField field, int value);

// The form's two blocks: "设置时间间隔" over the hours, minutes and seconds fields, then
// "设置循环次数" over the loop field. Each field (named "hours", "minutes", "seconds", "loops")
// accepts positive integers up to its maximum (71, 59, 59, 99), puts its initial text in after
// the first frame, and reports the integer of its text (0 when empty) on every change.
QWidget* form(std::array<std::optional<QString>, 4> initialTexts,
              std::function<void(RestartField, int)> onChange);

// The failure toast's text: `prefix`, then, when the answer brought an envelope with a message,
// `separator` and that message (trimmed when `trim`).
QString failureText(const QString& prefix, const ApiResponse<BaseResponse>& response,
                    const QString& separator, bool trim);

// The failure toast of a refused task: failureText with "：" and the trimmed message.
void showRefusal(const QString& prefix, const ApiResponse<BaseResponse>& response);
// The failure toast of an error raised while a task was sent: "设置定时重启失败: " and its text.
void showError(const std::exception& error);

// Whether the call completed with code 200.
bool succeeded(const ApiResponse<BaseResponse>& response);

}  // namespace restart_settings
