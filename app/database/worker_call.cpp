#include "database/worker_call.h"

#include <QCoreApplication>

#include "thread_handoff/queued_call.h"

void postToGuiThread(std::function<void()> job) {
  // The application object lives on the GUI thread for the whole run, so a result that
  // arrives after its database was closed is still delivered to the coroutine awaiting it.
  thread_handoff::PostQueued(QCoreApplication::instance(), std::move(job));
}
