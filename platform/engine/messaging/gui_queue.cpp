#include "engine/messaging/gui_queue.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include "thread_handoff/queued_call.h"

namespace engine::detail {

GuiQueue::GuiQueue() = default;

GuiQueue::~GuiQueue() { Close(); }

bool GuiQueue::Post(std::function<void()> task) const {
  std::lock_guard lock(_mutex);
  if (_closed) return false;
  if (_context == nullptr) {
    // Made at the first post, so a queue may be created before the application object.
    auto* app = QCoreApplication::instance();
    if (app == nullptr) return false;
    _context = new QObject;
    if (_context->thread() != app->thread()) _context->moveToThread(app->thread());
  }
  // Queued calls to one receiver run in posting order; they share the GUI thread's event queue
  // with every other posted event, so the order across senders is the order of posting.
  return thread_handoff::PostQueued(_context, std::move(task));
}

void GuiQueue::Close() {
  QObject* context = nullptr;
  {
    std::lock_guard lock(_mutex);
    _closed = true;
    std::swap(context, _context);
  }
  if (context == nullptr) return;
  // Deleting the receiver discards its pending calls. Their captures may post again while they
  // are destroyed, so this happens outside the lock (such posts are dropped).
  if (QThread::currentThread() == context->thread()) {
    delete context;
  } else {
    context->deleteLater();
  }
}

}  // namespace engine::detail
