#pragma once

// The confirming steps of the authorisation and transfer windows: a loading overlay, one
// request, code 200 as success, otherwise a failure toast with the server's message (or
// "内部错误: " and the error), the overlay closed in every case.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"

class QWidget;

namespace record_actions {

// Throws the failure of a call that ended without an envelope, or an AppException with the
// envelope's code and message when the code is not 200.
void requireSuccess(const ApiResponse<BaseResponse>& response);

// Runs `step` under the loading overlay `loadingText`; a failure shows the failure toast.
// Answers whether the step succeeded.
QCoro::Task<bool> runStep(QString loadingText, std::function<QCoro::Task<void>()> step);

// Opens an agreement page in the browser without waiting.
void openPage(const QString& url);
// The authorisation and transfer agreements on the service's mobile web site.
QString authAgreementUrl();
QString transferAgreementUrl();

// A label with a violet link text that runs `onTap` when clicked.
QWidget* link(const QString& text, std::function<void()> onTap, QWidget* parent = nullptr);

}  // namespace record_actions
