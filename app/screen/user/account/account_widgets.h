#pragma once

// Widgets and helpers that the account forms and dialogs share: their frames, texts, links, the
// agreement check box, the notice banner, the verified-address line and the submit button.

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "commons/widgets/varno_dialog_box.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_field/varno_text_field.h"

class CodeVarnoTextField;
class QBoxLayout;
class VarnoCheckbox;
class VarnoTextButton;

namespace account_widgets {

// The right half of the account dialog (440 × 500): a frame without title text whose close
// button runs `onClose`; its right corners follow the dialog's rounding.
VarnoDialogBox* accountFormFrame(QWidget* body, std::function<void()> onClose);
// A settings dialog of 360 × 540 with an empty title bar and a close button.
VarnoDialogBox* settingsFrame(QWidget* body, std::function<void()> onClose);
// A settings dialog of 360 × 540 with a 40-high grey header holding the centred title.
VarnoDialogBox* headedFrame(const QString& title, QWidget* body, std::function<void()> onClose);
// Makes `box` the whole content of `owner`.
void fill(QWidget* owner, QWidget* box);

// A rule that the text equals what `current` gives at the moment of the check.
ValidationRule sameAs(std::function<QString()> current, const QString& message);

// What a form keeps of one of its fields: the text and whether it passed the field's rules at
// its last change. A field never edited counts as not valid.
struct FieldState {
  QString text;
  bool valid = false;
};

// A field's options: the hint, the width, and a change action that stores the field's report
// in `state` and then runs `redraw`; `clearable` adds the clear button.
VarnoTextFieldOptions fieldOptions(const QString& hint, int width, FieldState* state,
                                   std::function<void()> redraw, bool clearable = false);
// The six-digit code field, named "code": the request button "获取验证码" that runs `request`,
// and a 60-second countdown once a code was sent.
CodeVarnoTextField* codeField(VarnoTextFieldOptions options,
                              std::function<QCoro::Task<bool>()> request);
// Adds the new password ("newPassword") and its confirmation ("confirmation"), both under the
// strong rule; the confirmation must also equal the new password's text at the moment the
// confirmation changes ("两次输入的密码不一致").
void addNewPasswordFields(QBoxLayout* column, const QString& passwordHint,
                          const QString& confirmationHint, int width, FieldState* password,
                          FieldState* confirmation, std::function<void()> redraw);

// A text in a style; `name` becomes its object name.
QLabel* text(const QString& content, const VarnoTextStyle& style, const QString& name = {});
// A clickable text in the accent colour that runs `onTap`.
QLabel* link(const QString& content, std::function<void()> onTap, const QString& name = {});
// The highlighted banner for notices and warnings; hidden while its text is empty.
QLabel* banner(const QString& name);
// A line of fixed height that holds `banner`, so the form does not move when it shows.
QWidget* bannerLine(QLabel* banner);
// The primary submit button, disabled until its form says otherwise.
VarnoTextButton* submitButton(const QString& content, std::function<QCoro::Task<>()> onPressed,
                              const QString& name, std::optional<int> width = std::nullopt);

// A text on one line that ends in "…" when it does not fit.
class ElidedLabel : public QWidget {
  Q_OBJECT

 public:
  ElidedLabel(QString text, VarnoTextStyle style, QWidget* parent = nullptr);

  QString text() const { return _text; }
  void setText(const QString& text);
  // What is drawn at the present width.
  QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  VarnoTextStyle _style;
};

// The channel's label ("验证邮箱" or "验证手机" and their like) over the address the code goes to.
QWidget* addressBlock(const QString& label, const QString& address);

// The agreement check box: the box and "阅读并同意" followed by the documents as links. The box
// holds the form's agreed flag; the agreement notice ticks it when accepted.
class AgreementCheck : public QWidget {
  Q_OBJECT

 public:
  struct Document {
    QString title;  // "《用户协议》"
    QString url;
  };

  AgreementCheck(Document first, Document second, QWidget* parent = nullptr);

  bool agreed() const;
  // True when the box is ticked. Otherwise asks with the agreement notice (tag
  // "loginAgreementConfirmationDialog") and ticks the box when the notice was accepted; false
  // when it was declined or closed, or the form went meanwhile.
  QCoro::Task<bool> ensureAgreed();
  // Shows the box ticked or not (without reporting a change).
  void setAgreed(bool agreed);
  VarnoCheckbox* checkbox() const { return _box; }
  QLabel* label() const { return _label; }

 private:
  void build(bool agreed);

  Document _first;
  Document _second;
  VarnoCheckbox* _box = nullptr;
  QLabel* _label = nullptr;
};

}  // namespace account_widgets
