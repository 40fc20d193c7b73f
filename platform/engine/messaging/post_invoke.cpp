/*
 * Hands the task to the application object as its receiver; a task posted before that object
 * exists is not kept for later.
 */
#include "engine/messaging/post_invoke.h"

#include <QCoreApplication>

#include "thread_handoff/queued_call.h"

namespace engine {

bool PostInvoke(std::function<void()> task) {
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  return thread_handoff::PostQueued(app, std::move(task));
}

}  // namespace engine
