#pragma once

// The pieces that the authorisation and transfer forms share: headings, the account and
// security-code fields, the link to the security-code dialog and the round choice boxes.

#include <QString>
#include <functional>

#include "commons/widgets/tappable_widget.h"

class NormalVarnoTextField;
class PasswordVarnoTextField;
class QBoxLayout;
class VarnoCheckbox;
class VarnoTextButton;
class ProviderContainer;
class QLabel;
class VarnoCircleCheckbox;

namespace form_widgets {

QLabel* heading(const QString& text, QWidget* parent = nullptr);
// The heading with `trailing` at its right end.
QWidget* headingRow(const QString& text, QWidget* trailing, QWidget* parent = nullptr);

// The receiving account: letters and digits, at least two ("^[0-9a-zA-Z]{2,}$", else
// "请输入有效账号").
NormalVarnoTextField* accountField(const QString& hint,
                                   std::function<void(bool, const QString&)> onChanged,
                                   QWidget* parent = nullptr);
// The security code: six letters or digits, masked ("安全码必须为6位数字或字母").
PasswordVarnoTextField* securityCodeField(std::function<void(bool, const QString&)> onChanged,
                                          QWidget* parent = nullptr);
// The heading "安全码" with its link "设置安全码" and the field under it, added to `column`.
PasswordVarnoTextField* securityCodeSection(ProviderContainer& container, QBoxLayout* column,
                                            std::function<void(bool, const QString&)> onChanged,
                                            QWidget* parent);
// "设置安全码": opens the security-code dialog under "SecurityCodeDialog".
QWidget* securityCodeLink(ProviderContainer& container, QWidget* parent = nullptr);

// The buttons of a confirmation: "取消" (normal, named "cancel") and the primary `confirmText`
// (named "confirm"), 88 × 32, centred. Answers the confirm button.
VarnoTextButton* confirmationButtons(QBoxLayout* column, const QString& confirmText,
                                     std::function<void()> onCancel,
                                     std::function<void()> onConfirm, QWidget* parent);

// The footer of a form: "已阅读并同意" (the agreed flag, named "agreement"), the agreement's
// link that opens `url` in the browser, and the primary `confirmText` button (named "confirm").
struct AgreementFooter {
  QWidget* bar;
  VarnoCheckbox* agreement;
  VarnoTextButton* confirm;
};
AgreementFooter agreementFooter(const QString& linkText, const QString& url,
                                const QString& confirmText, std::function<void(bool)> onAgreed,
                                std::function<void()> onConfirm, QWidget* parent);

}  // namespace form_widgets

// A round check box with its label that reports taps; the owner decides the value.
class CircleChoice : public TappableWidget {
  Q_OBJECT

 public:
  CircleChoice(const QString& text, bool value, std::function<void()> onTap,
               QWidget* parent = nullptr);
  bool value() const;
  void setValue(bool value);
  QString text() const { return _text; }

 protected:
  void onTap() override { _onTap(); }

 private:
  QString _text;
  VarnoCircleCheckbox* _box;
  std::function<void()> _onTap;
};
