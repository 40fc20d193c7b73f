#include "engine/messaging/post_invoke.h"

#include <QCoreApplication>

namespace engine {

bool PostInvoke(std::function<void()> task) {
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  return QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

}  // namespace engine
