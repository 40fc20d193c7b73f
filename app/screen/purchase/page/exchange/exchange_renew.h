#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include "commons/utils/subscription.h"

class NormalVarnoTextField;
class ProviderContainer;
class QStackedWidget;
class VarnoLocalCaptcha;
class VarnoLocalCaptchaController;
class VarnoTextButton;

// "续费兑换": one exchange code renews the first phone ticked in the device tree (in its
// exchange mode), behind a picture captcha. The form shows while a phone is ticked.
class ExchangeRenew : public QWidget {
  Q_OBJECT

 public:
  explicit ExchangeRenew(ProviderContainer& container, QWidget* parent = nullptr);

  bool showsForm() const;
  NormalVarnoTextField* codeField() const { return _codeField; }
  NormalVarnoTextField* captchaField() const { return _captchaField; }
  VarnoLocalCaptcha* captcha() const { return _captcha; }
  VarnoLocalCaptchaController* captchaController() const { return _captchaController; }
  VarnoTextButton* submitButton() const { return _submitButton; }

  // "确认兑换".
  QCoro::Task<void> _submit();

 private:
  void refresh();

  ProviderContainer& _container;
  VarnoLocalCaptchaController* _captchaController;
  QStackedWidget* _right;
  QWidget* _hint;
  QWidget* _form;
  NormalVarnoTextField* _codeField;
  NormalVarnoTextField* _captchaField;
  VarnoLocalCaptcha* _captcha;
  VarnoTextButton* _submitButton;
  Subscription _treeSubscription;
};
