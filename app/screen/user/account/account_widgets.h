#pragma once

// Pieces that the account forms and dialogs share: their frames, texts, links, the agreement
// check box, the notice banner, the verified-address line and the submit button.

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "commons/widgets/varno_dialog_box.h"
#include "commons/widgets/varno_text_field/varno_text_field.h"
#include "commons/widgets/varno_style.h"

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

// A text in a style; `name` becomes its object name.
QLabel* text(const QString& content, const VarnoTextStyle& style, const QString& name = {});
// A clickable text in the accent colour that runs `onTap`.
QLabel* link(const QString& content, std::function<void()> onTap, const QString& name = {});
// The highlighted banner for notices and warnings; hidden while its text is empty.
QLabel* banner(const QString& name);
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

// The agreement check box: the box and "阅读并同意" followed by the documents as links. The
// box can be ticked from outside, as when the agreement notice was accepted.
class AgreementCheck : public QWidget {
  Q_OBJECT

 public:
  struct Document {
    QString title;  // "《用户协议》"
    QString url;
  };

  AgreementCheck(Document first, Document second, std::function<void(bool)> onChanged,
                 QWidget* parent = nullptr);

  bool agreed() const;
  // Shows the box ticked or not (without reporting a change).
  void setAgreed(bool agreed);
  VarnoCheckbox* checkbox() const { return _box; }
  QLabel* label() const { return _label; }

 private:
  void build(bool agreed);

  Document _first;
  Document _second;
  std::function<void(bool)> _onChanged;
  VarnoCheckbox* _box = nullptr;
  QLabel* _label = nullptr;
};

}  // namespace account_widgets
