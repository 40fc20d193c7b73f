// The UI framework threads: thread 0 on the GUI thread, thread 1 "Global Misc Thread" with its
// own loop, tasks posted by identifier in order, and posts to a thread that is not running.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "offscreen_app.h"
#include "ui_framework/framework_thread.h"
#include "ui_framework/thread_manager.h"

namespace {

using ui_framework::FrameworkThread;
using ui_framework::ThreadManager;

struct Ran {
  int index;
  QString threadName;
  int threadId;
};

TEST(FrameworkThread, MiscThreadRunsPostedTasksInOrderUntilItStops) {
  test_support::offscreenApplication();
  FrameworkThread misc("Global Misc Thread", ui_framework::kThreadGlobalMisc);
  EXPECT_FALSE(ThreadManager::PostTask(ui_framework::kThreadGlobalMisc, [] {}));
  ASSERT_TRUE(misc.Start());
  EXPECT_FALSE(misc.Start());

  std::mutex mutex;
  std::vector<Ran> ran;
  // Posted from two threads at once: each one's tasks keep their order.
  auto post = [&](int first) {
    for (int i = first; i < first + 200; ++i) {
      EXPECT_TRUE(ThreadManager::PostTask(ui_framework::kThreadGlobalMisc, [&, i] {
        std::lock_guard lock(mutex);
        ran.push_back(
            {i, QThread::currentThread()->objectName(), ThreadManager::CurrentThreadId()});
      }));
    }
  };
  std::thread other(post, 1000);
  post(0);
  other.join();
  misc.Stop();  // after the tasks already posted
  EXPECT_FALSE(misc.IsRunning());

  ASSERT_EQ(ran.size(), 400u);
  int lastLow = -1;
  int lastHigh = 999;
  for (const auto& r : ran) {
    EXPECT_EQ(r.threadName, "Global Misc Thread");
    EXPECT_EQ(r.threadId, ui_framework::kThreadGlobalMisc);
    int& last = r.index < 1000 ? lastLow : lastHigh;
    EXPECT_EQ(r.index, last + 1);
    last = r.index;
  }

  std::atomic<bool> ranAfterStop = false;
  EXPECT_FALSE(
      ThreadManager::PostTask(ui_framework::kThreadGlobalMisc, [&] { ranAfterStop = true; }));
  // Started again, the thread runs its tasks in order: a dropped task kept somewhere would run
  // before one posted now.
  ASSERT_TRUE(misc.Start());
  std::promise<void> sentinel;
  ASSERT_TRUE(
      ThreadManager::PostTask(ui_framework::kThreadGlobalMisc, [&] { sentinel.set_value(); }));
  ASSERT_EQ(sentinel.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  misc.Stop();
  EXPECT_FALSE(ranAfterStop);
  EXPECT_EQ(ThreadManager::CurrentThreadId(), -1);
}

// The runner's arrangement: the GUI thread runs framework thread 0, whose start starts thread 1.
class MainThread : public FrameworkThread {
 public:
  MainThread() : FrameworkThread("MainThread", ui_framework::kThreadUI) {}
  ~MainThread() override { _misc.Stop(); }

  std::vector<std::string> events;

 protected:
  void Init() override {
    _misc.Start();
    // A round trip: 0 -> 1 -> 0, then the loop ends.
    ThreadManager::PostTask(ui_framework::kThreadGlobalMisc, [this] {
      const std::string misc = QThread::currentThread()->objectName().toStdString();
      ThreadManager::PostTask(ui_framework::kThreadUI, [this, misc] {
        events.push_back("misc task on " + misc);
        events.push_back("back on " + QThread::currentThread()->objectName().toStdString() +
                         " as " + std::to_string(ThreadManager::CurrentThreadId()));
        QCoreApplication::quit();
      });
    });
  }
  void Cleanup() override {
    _misc.Stop();
    events.push_back("cleanup");
  }

 private:
  FrameworkThread _misc{"Global Misc Thread", ui_framework::kThreadGlobalMisc};
};

TEST(FrameworkThread, MainThreadRunsTheGuiLoopAsThreadZero) {
  test_support::offscreenApplication();
  const QString previousName = QThread::currentThread()->objectName();
  MainThread main;
  EXPECT_EQ(main.RunOnCurrentThreadWithLoop(), 0);
  EXPECT_EQ(main.events, (std::vector<std::string>{"misc task on Global Misc Thread",
                                                   "back on MainThread as 0", "cleanup"}));
  // Once the loop has ended neither identifier takes tasks.
  EXPECT_FALSE(ThreadManager::PostTask(ui_framework::kThreadUI, [] {}));
  EXPECT_FALSE(ThreadManager::PostTask(ui_framework::kThreadGlobalMisc, [] {}));
  QThread::currentThread()->setObjectName(previousName);
}

TEST(FrameworkThread, AnIdentifierIsTakenByOneThreadAtATime) {
  test_support::offscreenApplication();
  FrameworkThread first("first", 7);
  FrameworkThread second("second", 7);
  ASSERT_TRUE(first.Start());
  EXPECT_FALSE(second.Start());
  first.Stop();
  EXPECT_TRUE(second.Start());
  second.Stop();
}

}  // namespace
