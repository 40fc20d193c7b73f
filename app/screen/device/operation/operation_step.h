#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"

// The confirming step of the device operation dialogs: the loading overlay, one request, the
// envelope's code 200 as success, the step's follow-up, and a toast for the outcome. The loading
// overlay is closed in every case; on failure the dialog stays open for another try. A step whose
// session ended meanwhile (CallOfEndedSession) shows no toast.
namespace operation_step {

struct Step {
  QString loading;  // the loading overlay's text
  std::function<QCoro::Task<ApiResponse<BaseResponse>>()> request;
  // Runs after a success, before the toast; a failure here counts as the step's failure.
  std::function<QCoro::Task<void>()> onSuccess{};
  std::optional<QString> successToast{};
  // Without it a failure shows the error's own message. With it the toast is this text,
  // followed by "：" and the server's trimmed message when the envelope brought one.
  std::optional<QString> failureText{};
};

// True when the server accepted the request and the follow-up ran.
QCoro::Task<bool> run(Step step);

// The failure toast's text for an error of a step without a failure text of its own.
QString failureMessage(std::exception_ptr error);

// Shows a toast with the failure or success mark; does not wait for it.
void showFailure(const QString& text);
void showSuccess(const QString& text);

}  // namespace operation_step
