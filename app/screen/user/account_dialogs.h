#pragma once

#include <QString>

#include "screen/user/account/account_second_verify.h"

class ProviderContainer;

// Opening the account dialog in its forms, each under its tag. `install` puts the builder of
// the login form ("loginDialog", see login_dialog) in place; the application calls it once at
// start-up with its provider container.
namespace account_dialogs {

inline const QString registerTag = QStringLiteral("registerDialog");
inline const QString resetPasswordTag = QStringLiteral("resetPasswordDialog");
inline const QString verificationTag = QStringLiteral("verificationDialog");

void install(ProviderContainer& container);

// None of these waits for the dialog.
void showRegister(ProviderContainer& container);
void showResetPassword(ProviderContainer& container);
void showVerification(ProviderContainer& container, SecondVerifyTarget target);

}  // namespace account_dialogs
