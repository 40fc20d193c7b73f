#include "engine/messaging/post_invoke.h"

#include <QCoreApplication>

#include "thread_handoff/queued_call.h"

namespace engine {

namespace {

// Tasks posted to the GUI thread, from any thread.
thread_handoff::Point g_posted;

}  // namespace

bool PostInvoke(std::function<void()> task) {
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  return thread_handoff::PostQueued<g_posted>(app, std::move(task));
}

}  // namespace engine
