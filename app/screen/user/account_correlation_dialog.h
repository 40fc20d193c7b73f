#pragma once

#include <QWidget>
#include <optional>

#include "commons/utils/subscription.h"
#include "screen/user/account/account_second_verify.h"

class ProviderContainer;

// What the account dialog shows on its right half.
enum class AccountFunctionType {
  phoneLogin,      // the login form on its password tab
  codeLogin,       // the login form on its code tab
  registerUser,    // the registration form
  updatePassword,  // the password-reset form
  secondVerify,    // the second verification of the session's account
};

// The account dialog (880 × 500, corners rounded by 20): the login picture on the left and one
// account form on the right. A prepared second verification is shown whatever the type says;
// otherwise the form follows the type, and the second verification of the session's account
// follows the session's record.
class AccountCorrelationDialog : public QWidget {
  Q_OBJECT

 public:
  AccountCorrelationDialog(ProviderContainer& container, AccountFunctionType type,
                           std::optional<SecondVerifyTarget> prepared = std::nullopt,
                           QWidget* parent = nullptr);

  AccountFunctionType type() const { return _type; }
  // The form on the right half.
  QWidget* form() const { return _form; }

  static constexpr int width = 880;
  static constexpr int height = 500;
  static constexpr qreal radius = 20;
  static inline const QString backgroundAsset =
      QStringLiteral("assets/images/background_multiple_login.png");

  QSize sizeHint() const override { return {width, height}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The second verification of the account held by the session's record.
  static SecondVerifyTarget sessionTarget(ProviderContainer& container);

  AccountFunctionType _type;
  QWidget* _form = nullptr;
  Subscription _session;
};
