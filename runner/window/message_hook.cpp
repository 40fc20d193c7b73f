/*
 * Relays application events to a callback through a Qt event filter whose false result lets
 * delivery continue.
 */
#include "window/message_hook.h"

#include <QCoreApplication>

MessageHook::MessageHook(Forward forward) : _forward(std::move(forward)) {}

bool MessageHook::eventFilter(QObject* watched, QEvent* event) {
  _forward(WindowMessage{watched, event});
  return false;
}

void InstallMessageHook(MessageHook::Forward forward) {
  static MessageHook* installed = nullptr;
  // The first callback stays for good; one passed later is discarded. The application object must
  // exist before the first call, as it becomes parent and event source.
  if (installed != nullptr) return;
  // Owned by the application, so it goes with it.
  installed = new MessageHook(std::move(forward));
  installed->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(installed);
}
