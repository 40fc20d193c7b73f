#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace test_support {

// Types the text into the widget one character at a time, each sent as its key's text, so that
// characters beyond Latin-1 (which QTest::keyClicks refuses) arrive as a user's input method
// delivers them.
inline void typeText(QWidget* widget, const QString& text) {
  for (const QChar character : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(widget, &release);
  }
}

}  // namespace test_support
