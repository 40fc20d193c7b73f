#pragma once

#include <QCoro/QCoroTask>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/text_input_formatter.h"
#include "screen/device/operation/operation_step.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>

// The common ground of the device operation dialogs: shown under a tag, drawn in the kit's
// dialog box (title bar 40 high with the close icon), closed by that tag.
class OperationDialog : public QWidget {
  Q_OBJECT

 public:
  explicit OperationDialog(QString tag, QWidget* parent = nullptr);

  const QString& tag() const { return _tag; }
  // Closes the dialog under its tag with the result (none: closed without one).
  void dismiss(QVariant result = {});

 protected:
  // Puts the dialog box with `title`, `size` and `body` into this widget; the close icon runs
  // `onClose` (by default closing without result).
  void setFrame(const QString& title, QSize size, QWidget* body,
                std::function<void()> onClose = {});
  // The frame around one centred paragraph over the buttons "取消" (closes without result)
  // and `confirmText` (primary, runs `onConfirm`).
  void setConfirmation(const QString& title, QSize size, const QString& text,
                       const QString& confirmText, std::function<QCoro::Task<>()> onConfirm,
                       QSize buttonSize = {88, 32});
  // Adds the row of "取消" (runs `onCancel`, by default closing without result) and the primary
  // `confirmText` button, which runs `onConfirm` and starts disabled when asked; returns that
  // button.
  VarnoTextButton* addButtons(QBoxLayout* column, const QString& confirmText,
                              std::function<QCoro::Task<>()> onConfirm, bool disabled = false,
                              QSize size = {88, 32}, std::function<void()> onCancel = {});
  // Runs the confirming step; after a success closes the dialog with `result` unless it is
  // gone by then. Answers whether the step succeeded.
  QCoro::Task<bool> confirmWith(operation_step::Step step, QVariant result);

  // Held by a confirmation for as long as it runs. A confirmation that awaits before its loading
  // overlay covers the dialog could otherwise be started twice by a double click; and the close
  // icon may destroy the dialog while it awaits, so after every await it asks `alive()` before
  // touching the dialog.
  class Confirming {
   public:
    explicit Confirming(OperationDialog* dialog);
    ~Confirming();
    Confirming(const Confirming&) = delete;
    Confirming& operator=(const Confirming&) = delete;
    // False when another confirmation of the dialog was already running: do nothing then.
    bool taken() const { return _taken; }
    bool alive() const { return !_dialog.isNull(); }

   private:
    QPointer<OperationDialog> _dialog;
    bool _taken;
  };

 private:
  QString _tag;
  bool _confirming = false;
};

namespace operation_dialog {

// A text button of the dialogs, 88 × 32 unless given; the object name is for finding it.
VarnoTextButton* button(const QString& text, ButtonType type, std::function<void()> onPressed,
                        const QString& name, QSize size = {88, 32});
VarnoTextButton* asyncButton(const QString& text, ButtonType type,
                             std::function<QCoro::Task<>()> onPressed, const QString& name,
                             QSize size = {88, 32});
// The buttons centred in one row, 16 apart.
QWidget* buttonRow(const QList<QWidget*>& buttons);
// `child` in a tappable area that runs `onTap`.
QWidget* tappable(QWidget* child, std::function<void()> onTap, const QString& name = {});
// The input filter of phone names: removes < > : " / \\ | ? * , ， and . as they are typed.
TextInputFormatterPtr deviceNameFilter();
// A wrapped, centred paragraph.
QLabel* centredText(const QString& text);
// A label in the dialogs' dark text.
QLabel* label(const QString& text, int fontSize = 14, bool bold = false);

}  // namespace operation_dialog
