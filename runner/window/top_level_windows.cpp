/*
 * Searches the top-level widgets that Qt lists for this process and shows the one found, either
 * leaving its state alone or undoing a minimise first.
 */
#include "window/top_level_windows.h"

#include <QApplication>
#include <QWidget>

QWidget* FindWindowOfThisProcess() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isWindow() && widget->parentWidget() == nullptr && widget->isVisible()) {
      return widget;
    }
  }
  return nullptr;
}

QWidget* FindWindowByTitle(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isWindow() && widget->windowTitle() == title) return widget;
  }
  return nullptr;
}

void ShowAsItIs(QWidget* window) {
  window->show();
  if (!window->isMinimized()) window->activateWindow();
}

void RestoreAndBringToFront(QWidget* window) {
  if (window->isMinimized()) {
    // Back to the state before minimising, which may be maximised.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // Clearing the flag does not show a hidden window, so show() is still needed.
    window->show();
  } else if (window->isMaximized()) {
    window->showMaximized();
  } else {
    window->showNormal();
  }
  // raise() only restacks the window; activateWindow() asks for the keyboard focus.
  window->raise();
  window->activateWindow();
}
