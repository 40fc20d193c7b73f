// The runner's framework threads: "MainThread" (0) runs the GUI loop and starts "Global Misc
// Thread" (1) beside it; tasks posted to 1 run there in order until the main loop has ended.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <mutex>

#include "offscreen_app.h"
#include "sessions/ui_threads.h"
#include "ui_framework/thread_manager.h"

namespace {

using ui_framework::ThreadManager;

TEST(UiThreads, TasksPostedToThreadOneRunOnGlobalMiscThreadUntilTheMainLoopEnds) {
  test_support::offscreenApplication();
  const QString previous_name = QThread::currentThread()->objectName();

  struct Ran {
    int index;
    QString thread_name;
    int thread_id;
  };
  std::mutex mutex;
  std::vector<Ran> ran;
  int main_thread_id = -1;
  QTimer::singleShot(0, [&] {
    main_thread_id = ThreadManager::CurrentThreadId();
    for (int i = 0; i < 100; ++i) {
      EXPECT_TRUE(ThreadManager::PostTask(ui_framework::kThreadGlobalMisc, [&, i] {
        std::lock_guard lock(mutex);
        ran.push_back(
            {i, QThread::currentThread()->objectName(), ThreadManager::CurrentThreadId()});
      }));
    }
    // The loop ends at once; the tasks already posted to thread 1 still run.
    QCoreApplication::quit();
  });

  {
    MainThread main_thread;
    EXPECT_EQ(main_thread.RunOnCurrentThreadWithLoop(), 0);
  }

  EXPECT_EQ(main_thread_id, ui_framework::kThreadUI);
  ASSERT_EQ(ran.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(ran[i].index, i);
    EXPECT_EQ(ran[i].thread_name, "Global Misc Thread");
    EXPECT_EQ(ran[i].thread_id, ui_framework::kThreadGlobalMisc);
  }

  bool ran_after_stop = false;
  EXPECT_FALSE(
      ThreadManager::PostTask(ui_framework::kThreadGlobalMisc, [&] { ran_after_stop = true; }));
  EXPECT_FALSE(ThreadManager::PostTask(ui_framework::kThreadUI, [&] { ran_after_stop = true; }));
  // The misc thread has ended; a task queued for this thread would run with its posted events.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran_after_stop);
  QThread::currentThread()->setObjectName(previous_name);
}

}  // namespace
