#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include "commons/utils/subscription.h"
#include "screen/commons/window_caption_button.h"

class AppWindow;
class ProviderContainer;
class ThemedCheckBox;

// The title bar's close button. Unless the user asked not to be asked again ("closeSilently"),
// it asks with CloseWindowDialog and then quits or hides the window to the tray as chosen;
// otherwise it does at once what "quitOnClose" says.
class MyCloseWindowsButton : public WindowCaptionButton {
  Q_OBJECT

 public:
  MyCloseWindowsButton(ProviderContainer& container, AppWindow& window, QWidget* parent = nullptr);

  // One press, to its end (the dialog's answer included).
  static QCoro::Task<void> closePressed(ProviderContainer* container, AppWindow* window);

 protected:
  void onTap() override;

 private:
  ProviderContainer& _container;
  AppWindow& _window;
};

// The close-window dialog, 400×200: "退出程序" or "最小化到系统托盘" (a radio pair over
// "quitOnClose") and "不再提示" ("closeSilently"), each stored the moment it is ticked, and
// "确定", which closes the dialog with 0 (quit) or 1 (hide to the tray). Its close icon closes
// it without a result. It redraws whenever the settings change.
class CloseWindowDialog : public QWidget {
  Q_OBJECT

 public:
  explicit CloseWindowDialog(ProviderContainer& container, QWidget* parent = nullptr);

  inline static const QString tag = QStringLiteral("CloseWindowDialog");

  ThemedCheckBox* quitBox() const { return _quit; }
  ThemedCheckBox* trayBox() const { return _tray; }
  ThemedCheckBox* silentBox() const { return _silent; }
  QWidget* closeIcon() const { return _closeIcon; }
  QWidget* confirmButton() const { return _confirm; }

  QSize sizeHint() const override { return {400, 200}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  ProviderContainer& _container;
  ThemedCheckBox* _quit;
  ThemedCheckBox* _tray;
  ThemedCheckBox* _silent;
  QWidget* _closeIcon;
  QWidget* _confirm;
  Subscription _settings;
};
