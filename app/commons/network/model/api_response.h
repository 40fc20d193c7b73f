#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "commons/network/app_exception.h"

enum class Status { completed, error };

// "Status.completed" or "Status.error".
QString statusName(Status status);

// The outcome of an API call: the decoded record when it completed, the application error of a
// transport failure otherwise.
template <typename T>
struct ApiResponse {
  Status status = Status::completed;
  std::optional<T> data;
  std::shared_ptr<const AppException> message;

  static ApiResponse completed(T record) { return {Status::completed, std::move(record), nullptr}; }
  static ApiResponse error(std::shared_ptr<const AppException> failure) {
    return {Status::error, std::nullopt, std::move(failure)};
  }

  bool isError() const { return status == Status::error; }

  // "Status : Status.error \n Message : (6)连接异常 \n Data : null"; `describe` prints the data.
  template <typename Describe>
  QString toString(Describe describe) const {
    return QStringLiteral("Status : ") + statusName(status) + QStringLiteral(" \n Message : ") +
           (message ? message->toString() : QStringLiteral("null")) +
           QStringLiteral(" \n Data : ") + (data ? describe(*data) : QStringLiteral("null"));
  }
};
