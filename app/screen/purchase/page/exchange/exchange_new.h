#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

class NormalVarnoTextField;
class ProviderContainer;
class QPlainTextEdit;
class VarnoLocalCaptcha;
class VarnoLocalCaptchaController;
class VarnoTextButton;

// "新机兑换": up to 100 exchange codes, one a line, redeemed for new phones behind a picture
// captcha.
class ExchangeNew : public QWidget {
  Q_OBJECT

 public:
  explicit ExchangeNew(ProviderContainer& container, QWidget* parent = nullptr);

  QPlainTextEdit* codesField() const { return _codes; }
  NormalVarnoTextField* captchaField() const { return _captchaField; }
  VarnoLocalCaptcha* captcha() const { return _captcha; }
  VarnoLocalCaptchaController* captchaController() const { return _captchaController; }
  VarnoTextButton* submitButton() const { return _submitButton; }

  // The lines of the codes field that are not blank, as typed.
  QStringList codes() const;

  // "确认兑换".
  QCoro::Task<void> _submit();

 private:
  VarnoLocalCaptchaController* _captchaController;
  QPlainTextEdit* _codes;
  NormalVarnoTextField* _captchaField;
  VarnoLocalCaptcha* _captcha;
  VarnoTextButton* _submitButton;
};
