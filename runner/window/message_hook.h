#pragma once

#include <QObject>
#include <functional>

#include "sessions/controller_registry.h"

// The main thread's message hook: an application event filter (which sees the events of the
// main thread's objects only) that offers every event to `forward` before it is delivered. It
// never consumes an event: the event reaches its target as usual, whatever `forward` did.
class MessageHook : public QObject {
 public:
  using Forward = std::function<void(const WindowMessage&)>;
  explicit MessageHook(Forward forward);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Forward _forward;
};

// Installs the process's hook on the application once; later calls do nothing. Main thread.
void InstallMessageHook(MessageHook::Forward forward);
