#pragma once

// How the screens read an API call's outcome: whether it completed with the envelope code 200,
// and the message it carries (the envelope's "msg", or the transport failure's text).

#include <QString>
#include <optional>

#include "commons/network/model/api_response.h"
#include "commons/network/model/json_reader.h"
#include "commons/network/model/record_fields.h"

namespace api_outcome {

inline bool isCode200(const Json& code) { return code.is_number() && code == 200; }
inline bool isCode200(const std::optional<JsonNumber>& code) {
  return code && *code == JsonNumber(200);
}

// Completed, with a record whose code is 200.
template <typename T>
bool succeeded(const ApiResponse<T>& response) {
  return !response.isError() && response.data && isCode200(response.data->code);
}

// The envelope's message, or the transport failure's text; none when there is neither.
template <typename T>
std::optional<QString> messageOf(const ApiResponse<T>& response) {
  if (response.data) return response.data->msg;
  if (response.message) return response.message->msg();
  return std::nullopt;
}

// `text` followed by `separator` and the trimmed message when the response carries one.
template <typename T>
QString withMessage(const QString& text, const ApiResponse<T>& response,
                    const QString& separator = QStringLiteral("：")) {
  const std::optional<QString> message = messageOf(response);
  return message ? text + separator + message->trimmed() : text;
}

}  // namespace api_outcome
