#pragma once

#include <QString>

#include "commons/utils/dialog_service.h"

// The account dialog in its password-login form (`AccountCorrelationDialog` built with
// `AccountFunctionType.phoneLogin`), shown under the tag "loginDialog". The account screens
// install its builder; everything else opens it through `show`.
namespace login_dialog {

inline const QString tag = QStringLiteral("loginDialog");

void setBuilder(DialogService::Builder builder);

// Opens the dialog through the dialog service and does not wait for it. Throws
// std::logic_error when no builder is installed.
void show();

}  // namespace login_dialog
