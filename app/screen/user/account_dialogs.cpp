/*
 * Opens AccountCorrelationDialog for registration, password reset and verification through
 * DialogService, each under its own tag, and registers the builder of the login form with
 * login_dialog.
 */
#include "screen/user/account_dialogs.h"

#include "commons/utils/dialog_service.h"
#include "provider/login_dialog.h"
#include "screen/user/account_correlation_dialog.h"

namespace account_dialogs {

namespace {

void showAccountDialog(ProviderContainer& container, AccountFunctionType type, const QString& tag,
                       std::optional<SecondVerifyTarget> prepared = std::nullopt) {
  ProviderContainer* owner = &container;
  DialogService::instance().show(
      [owner, type, prepared] { return new AccountCorrelationDialog(*owner, type, prepared); },
      tag);
}

}  // namespace

// Opens nothing by itself; it only hands over the builder.
void install(ProviderContainer& container) {
  ProviderContainer* owner = &container;
  login_dialog::setBuilder(
      [owner] { return new AccountCorrelationDialog(*owner, AccountFunctionType::phoneLogin); });
}

void showRegister(ProviderContainer& container) {
  showAccountDialog(container, AccountFunctionType::registerUser, registerTag);
}

void showResetPassword(ProviderContainer& container) {
  showAccountDialog(container, AccountFunctionType::updatePassword, resetPasswordTag);
}

void showVerification(ProviderContainer& container, SecondVerifyTarget target) {
  // The target decides the form, which stays apart from the session's record; the type given here
  // only shows in type().
  showAccountDialog(container, AccountFunctionType::secondVerify, verificationTag,
                    std::move(target));
}

}  // namespace account_dialogs
