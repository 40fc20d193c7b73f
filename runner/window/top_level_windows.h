#pragma once

#include <QString>

class QWidget;

// This process's top-level windows, as the single-instance guard finds and shows them.

// The first visible top-level window without owner (no parent widget); null when none.
QWidget* FindWindowOfThisProcess();

// The first top-level window whose title equals `title`, visible or not; null when none.
QWidget* FindWindowByTitle(const QString& title);

// Shows the window in its current size and position and activates it; a minimised window
// stays minimised.
void ShowAsItIs(QWidget* window);

// Restores a minimised window, shows a maximised one maximised and any other one normally
// (also one hidden in the tray), then brings it to the front.
void RestoreAndBringToFront(QWidget* window);
