/*
 * Supplies the frame, the button row and the confirming flow that the operation dialogs build on.
 * A subclass fills its frame through setConfirmation, or through addButtons and setFrame; the
 * confirm button then runs a coroutine that can hand its request to confirmWith. Closing goes
 * through the dialog's tag, not the widget pointer, and runs detached. Because a dialog can be
 * destroyed while a coroutine waits, the code after an await relies on a QPointer and not on this.
 */
#include "screen/device/operation/operation_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/plain_text.h"
#include "commons/widgets/tappable_widget.h"
#include "commons/widgets/varno_dialog_box.h"
#include "commons/widgets/varno_style.h"

OperationDialog::OperationDialog(QString tag, QWidget* parent)
    : QWidget(parent), _tag(std::move(tag)) {
  setObjectName(_tag);
}

void OperationDialog::dismiss(QVariant result) {
  startDetached(VarnoDialog::dismiss(_tag, std::move(result)));
}

void OperationDialog::setFrame(const QString& title, QSize size, QWidget* body,
                               std::function<void()> onClose) {
  VarnoDialogBoxOptions options;
  options.title = title;
  // The default captures this, so it must not outlive the dialog; it is handed to the box that is
  // laid out inside the dialog.
  options.onClose = onClose ? std::move(onClose) : [this] { dismiss(); };
  // A widget holds only one layout, so setFrame is meant to be called once per dialog.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new VarnoDialogBox(size.width(), size.height(), body, options));
}

void OperationDialog::setConfirmation(const QString& title, QSize size, const QString& text,
                                      const QString& confirmText,
                                      std::function<QCoro::Task<>()> onConfirm, QSize buttonSize) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 12, 24, 20);
  // Stretch 1 gives the paragraph all the spare height, which keeps the buttons at the bottom
  // edge.
  column->addWidget(operation_dialog::centredText(text), 1);
  addButtons(column, confirmText, std::move(onConfirm), false, buttonSize);
  setFrame(title, size, body);
}

VarnoTextButton* OperationDialog::addButtons(QBoxLayout* column, const QString& confirmText,
                                             std::function<QCoro::Task<>()> onConfirm,
                                             bool disabled, QSize size,
                                             std::function<void()> onCancel) {
  VarnoTextButton* confirm = operation_dialog::asyncButton(
      confirmText, ButtonType::primary, std::move(onConfirm), QStringLiteral("confirm"), size);
  // The returned button lets a dialog that starts disabled enable it later, once its input is
  // valid.
  confirm->setDisabledState(disabled);
  column->addWidget(operation_dialog::buttonRow(
      {operation_dialog::button(
           QStringLiteral("取消"), ButtonType::normal,
           onCancel ? std::move(onCancel) : [this] { dismiss(); }, QStringLiteral("cancel"), size),
       confirm}));
  return confirm;
}

QCoro::Task<bool> OperationDialog::confirmWith(operation_step::Step step, QVariant result) {
  // Taken before the step starts, since the dialog may be deleted during the await; self then
  // reads as null.
  QPointer<OperationDialog> self = this;
  // Copied into the coroutine frame so that nothing after the await has to read the member through
  // this.
  const QString tag = _tag;
  auto running = operation_step::run(std::move(step));
  const bool succeeded = co_await std::move(running);
  // After a failure the dialog stays open for another try. When the dialog is already gone,
  // nothing is dismissed, so another dialog shown under the same tag is not closed by mistake.
  if (succeeded && self) startDetached(VarnoDialog::dismiss(tag, std::move(result)));
  co_return succeeded;
}

// The flag is tested before it is raised: a first holder finds it false and takes it, while a
// second one created during the first's await finds it true and gets taken() == false.
OperationDialog::Confirming::Confirming(OperationDialog* dialog)
    : _dialog(dialog), _taken(!dialog->_confirming) {
  if (_taken) dialog->_confirming = true;
}

// Only the holder that raised the flag lowers it, so a rejected second click cannot release the
// first confirmation. The pointer test covers a dialog destroyed in the meantime.
OperationDialog::Confirming::~Confirming() {
  if (_taken && _dialog) _dialog->_confirming = false;
}

namespace operation_dialog {

namespace {

VarnoTextButton* made(const QString& text, VarnoTextButtonOptions options, const QString& name,
                      QSize size) {
  options.width = size.width();
  options.height = size.height();
  // Half the height makes the ends fully round: the default 88 × 32 button gets a radius of 16.
  options.radius = size.height() / 2.0;
  auto* created = new VarnoTextButton(text, std::move(options));
  created->setObjectName(name);
  return created;
}

}  // namespace

VarnoTextButton* button(const QString& text, ButtonType type, std::function<void()> onPressed,
                        const QString& name, QSize size) {
  VarnoTextButtonOptions options;
  options.type = type;
  options.onPressed = std::move(onPressed);
  return made(text, std::move(options), name, size);
}

VarnoTextButton* asyncButton(const QString& text, ButtonType type,
                             std::function<QCoro::Task<>()> onPressed, const QString& name,
                             QSize size) {
  VarnoTextButtonOptions options;
  options.type = type;
  options.onPressedAsync = std::move(onPressed);
  return made(text, std::move(options), name, size);
}

QWidget* buttonRow(const QList<QWidget*>& buttons) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  layout->addStretch();
  for (QWidget* button : buttons) layout->addWidget(button);
  layout->addStretch();
  return row;
}

QWidget* tappable(QWidget* child, std::function<void()> onTap, const QString& name) {
  auto* area = new TappableWidget;
  area->setObjectName(name);
  area->setCursor(Qt::PointingHandCursor);
  auto* layout = new QHBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  // With area as the context object, the connection and the stored callback go away together with
  // the area.
  QObject::connect(area, &TappableWidget::tapped, area, std::move(onTap));
  return area;
}

TextInputFormatterPtr deviceNameFilter() {
  // Both the ASCII comma and the full-width one are denied, so "a,b，c.d" becomes "abcd".
  return FilteringTextInputFormatter::deny(QStringLiteral(R"([<>:"/\\|?*,，.])"));
}

QLabel* label(const QString& text, int fontSize, bool bold) {
  QLabel* shown = plain_text::label(text);
  shown->setFont(varnoFont(fontSize, bold ? QFont::Bold : QFont::Normal));
  QPalette palette = shown->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(VarnoColors::textDark));
  shown->setPalette(palette);
  return shown;
}

QLabel* centredText(const QString& text) {
  QLabel* shown = label(text);
  shown->setWordWrap(true);
  shown->setAlignment(Qt::AlignCenter);
  return shown;
}

}  // namespace operation_dialog
