#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>
#include <memory>

namespace test_support {

// Queues a call behind everything already posted to this thread's event loop and runs events
// until it has run. Posted events and queued calls are delivered in the order they were posted,
// so by then every one queued before it (a deferred rebuild, a zero-delay timer's call) has been
// handled. False only when the loop hangs.
inline bool postedEventsHandled() {
  auto ran = std::make_shared<bool>(false);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
  return QTest::qWaitFor([ran] { return *ran; }, 30000);
}

}  // namespace test_support
