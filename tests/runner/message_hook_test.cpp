// The main thread's message hook: every event of the main thread's objects is offered to the
// control windows through the registry, and reaches its target whatever they did with it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QThread>
#include <QWidget>

#include "offscreen_app.h"
#include "sessions/controller_registry.h"
#include "window/message_hook.h"

namespace {

const QEvent::Type kProbe = static_cast<QEvent::Type>(QEvent::User + 7);

// A control window as far as the hook matters: its pre-translation sees messages and may claim
// them, as one that takes the keys would.
class FakeControlWindow {
 public:
  explicit FakeControlWindow(bool claims) : _claims(claims) {}
  bool PreTranslateMessage(const WindowMessage& message) {
    seen.push_back({message.target, message.event->type()});
    return _claims;
  }
  std::vector<std::pair<QObject*, QEvent::Type>> seen;

  bool Saw(QObject* target, QEvent::Type type) const {
    return std::find(seen.begin(), seen.end(), std::make_pair(target, type)) != seen.end();
  }

 private:
  bool _claims;
};

class FakeRegistry : public ControllerRegistry {
 public:
  void DispatchToControllers(const WindowMessage& message) override {
    for (FakeControlWindow* window : windows) window->PreTranslateMessage(message);
  }
  std::vector<FakeControlWindow*> windows;
};

// A target that counts what reaches it.
class Target : public QWidget {
 public:
  int keys = 0;
  int probes = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override { ++keys; }
  bool event(QEvent* event) override {
    if (event->type() == kProbe) ++probes;
    return QWidget::event(event);
  }
};

class Counter : public QObject {
 public:
  std::atomic<int> probes{0};

 protected:
  bool event(QEvent* event) override {
    if (event->type() == kProbe) ++probes;
    return QObject::event(event);
  }
};

TEST(MessageHook, OffersEveryMainThreadEventToTheControlWindowsAndStillDeliversIt) {
  test_support::offscreenApplication();
  FakeControlWindow claiming(true);
  FakeControlWindow passing(false);
  FakeRegistry registry;
  registry.windows = {&claiming, &passing};
  MessageHook hook(
      [&registry](const WindowMessage& message) { registry.DispatchToControllers(message); });
  qApp->installEventFilter(&hook);

  Target target;
  QTest::keyClick(&target, Qt::Key_A);  // sent directly
  QCoreApplication::postEvent(&target, new QEvent(kProbe));
  QCoreApplication::processEvents();

  // An object of another thread: its events are not the main thread's.
  QThread worker;
  Counter remote;
  remote.moveToThread(&worker);
  worker.start();
  QCoreApplication::postEvent(&remote, new QEvent(kProbe));
  ASSERT_TRUE(QTest::qWaitFor([&] { return remote.probes.load() > 0; }, 30000));
  worker.quit();
  worker.wait();

  qApp->removeEventFilter(&hook);

  for (const FakeControlWindow* window : {&claiming, &passing}) {
    EXPECT_TRUE(window->Saw(&target, QEvent::KeyPress));
    EXPECT_TRUE(window->Saw(&target, kProbe));
    EXPECT_FALSE(window->Saw(&remote, kProbe));
  }
  EXPECT_EQ(target.keys, 1);
  EXPECT_EQ(target.probes, 1);
  EXPECT_EQ(remote.probes.load(), 1);
}

}  // namespace
