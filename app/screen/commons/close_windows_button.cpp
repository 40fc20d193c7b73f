/*
 * Turns a press on the close button into quitting or hiding the window. Two stored settings steer
 * it: "closeSilently" skips the question and "quitOnClose" holds the choice. closePressed reads
 * both and, if it has to ask, waits for the dialog's result. In the dialog a tap writes a setting
 * through the notifier, whose listener calls refresh, and refresh reads the settings back into the
 * boxes; the settings are thus the only place the choice is kept.
 */
#include "screen/commons/close_windows_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_dialog_box.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "provider/global_data.h"
#include "provider/provider_container.h"
#include "screen/app_window.h"
#include "screen/commons/check_box_state_color.h"

namespace {

// A boolean setting; false when it is not a boolean.
bool setting(const char* key) {
  const SettingValue value = Global::getPersistentData(QString::fromUtf8(key));
  // The pointer is null when the value holds another type. Reading that as false means the user is
  // asked and the tray option is shown as chosen.
  const bool* flag = value.get<bool>();
  return flag != nullptr && *flag;
}

const CheckBoxDefaultOverlay kAccentFill(QColor::fromRgba(VarnoColors::accent));

}  // namespace

MyCloseWindowsButton::MyCloseWindowsButton(ProviderContainer& container, AppWindow& window,
                                           QWidget* parent)
    : WindowCaptionButton(Kind::close, parent), _container(container), _window(window) {}

// A tap handler cannot wait, so the coroutine runs detached. It is static and gets pointers to the
// container and the window, so it does not depend on this button, but both must last until the
// dialog is answered.
void MyCloseWindowsButton::onTap() { startDetached(closePressed(&_container, &_window)); }

QCoro::Task<void> MyCloseWindowsButton::closePressed(ProviderContainer* container,
                                                     AppWindow* window) {
  const bool closeSilently = setting("closeSilently");
  const bool quitOnClose = setting("quitOnClose");
  if (closeSilently) {
    quitOnClose ? window->close() : window->hide();
    co_return;
  }
  auto dialog = VarnoDialog::show([container] { return new CloseWindowDialog(*container); },
                                  CloseWindowDialog::tag);
  const QVariant result = co_await std::move(dialog);
  // Has to come before the comparisons: an invalid QVariant converts to 0, so closing the dialog
  // without a choice would otherwise quit the program.
  if (!result.isValid()) co_return;
  if (result.toInt() == 0) window->close();
  if (result.toInt() == 1) window->hide();
}

CloseWindowDialog::CloseWindowDialog(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  setObjectName(QStringLiteral("CloseWindowDialog"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(400, 200);
  GlobalDataNotifier* settings = &container.read<GlobalDataNotifier>();
  // Captured by value in the boxes' callbacks, which run long after this constructor has returned;
  // the notifier behind the pointer must outlive the dialog.
  const auto store = [settings](const char* key, bool value) {
    settings->setPersistentData(QString::fromUtf8(key), value);
  };

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 16, 20, 20);
  column->setSpacing(0);

  auto* header = new QHBoxLayout();
  auto* title = new QLabel(QStringLiteral("请选择退出选项"), this);
  title->setFont(varnoFont(16, QFont::Bold));
  header->addWidget(title);
  header->addStretch(1);
  auto* closeIcon = new VarnoCloseButton(QColor::fromRgba(0xFF999999), 20, this);
  connect(closeIcon, &TappableWidget::tapped, this,
          [] { startDetached(VarnoDialog::dismiss(CloseWindowDialog::tag)); });
  _closeIcon = closeIcon;
  header->addWidget(closeIcon);
  column->addLayout(header);

  column->addStretch(1);
  _quit = new ThemedCheckBox(
      QStringLiteral("退出程序"), false, [store](bool value) { store("quitOnClose", value); },
      kAccentFill, this);
  // Stores the opposite value under the same key as the quit box, which makes the two a pair:
  // tapping a ticked box unticks it and ticks the other.
  _tray = new ThemedCheckBox(
      QStringLiteral("最小化到系统托盘"), false,
      [store](bool value) { store("quitOnClose", !value); }, kAccentFill, this);
  column->addWidget(_quit);
  column->addSpacing(14);
  column->addWidget(_tray);
  column->addStretch(1);

  auto* footer = new QHBoxLayout();
  _silent = new ThemedCheckBox(
      QStringLiteral("不再提示"), false, [store](bool value) { store("closeSilently", value); },
      kAccentFill, this);
  footer->addWidget(_silent);
  footer->addStretch(1);
  _confirm = new VarnoTextButton(
      QStringLiteral("确定"),
      {.onPressed =
           [] {
             // Takes the stored setting, not the ticks, so the result agrees with what a later
             // silent close will do.
             const int choice = setting("quitOnClose") ? 0 : 1;
             startDetached(VarnoDialog::dismiss(CloseWindowDialog::tag, choice));
           },
       .type = ButtonType::primary,
       .width = 88,
       .height = 32,
       .radius = 4},
      this);
  footer->addWidget(_confirm);
  column->addLayout(footer);

  // The boxes are created unticked and get their stored values here. Both this call and the
  // listener use all three boxes, so they come after the last one is made.
  refresh();
  _settings = settings->listen([this](const GlobalDataState&) { refresh(); });
}

// setValue does not report back, so following a settings change here does not write the settings
// again.
void CloseWindowDialog::refresh() {
  const bool quitOnClose = setting("quitOnClose");
  _quit->setValue(quitOnClose);
  _tray->setValue(!quitOnClose);
  _silent->setValue(setting("closeSilently"));
}

void CloseWindowDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  // The widget's background is translucent, so the dialog paints its own white panel and the
  // corners outside the rounding stay clear.
  painter.drawRoundedRect(QRectF(rect()), 10, 10);
}
