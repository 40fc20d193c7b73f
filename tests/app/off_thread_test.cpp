// Work handed to the thread pool with offThread: the result comes back to the awaiting thread
// moved, never copied (a copy of ten thousand records there would stall the window), a result
// that can only be moved comes back too, and the work's error reaches the awaiting coroutine.
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "commons/utils/off_thread.h"
#include "offscreen_app.h"

namespace {

// Counts its copies; moves are free.
struct Counted {
  static inline std::atomic<int> copies = 0;
  Counted() = default;
  Counted(const Counted& other) : values(other.values) { ++copies; }
  Counted(Counted&&) noexcept = default;
  Counted& operator=(const Counted& other) {
    values = other.values;
    ++copies;
    return *this;
  }
  Counted& operator=(Counted&&) noexcept = default;
  std::vector<int> values;
};

class OffThread : public testing::Test {
 protected:
  void SetUp() override { test_support::offscreenApplication(); }
};

TEST_F(OffThread, TheResultIsMovedBackToTheAwaitingThread) {
  QThread* const caller = QThread::currentThread();
  QThread* worker = nullptr;
  QThread* resumedOn = nullptr;
  Counted::copies = 0;
  auto task = [&]() -> QCoro::Task<Counted> {
    auto working = offThread([&] {
      worker = QThread::currentThread();
      Counted made;
      made.values.assign(10000, 7);
      return made;
    });
    Counted result = co_await std::move(working);
    resumedOn = QThread::currentThread();
    co_return result;
  };
  const Counted result = QCoro::waitFor(task());
  EXPECT_EQ(result.values.size(), 10000u);
  EXPECT_EQ(Counted::copies, 0);
  EXPECT_NE(worker, caller);
  EXPECT_EQ(resumedOn, caller);
}

TEST_F(OffThread, AResultThatCanOnlyBeMovedComesBack) {
  auto task = []() -> QCoro::Task<int> {
    auto working = offThread([] { return std::make_unique<int>(42); });
    std::unique_ptr<int> value = co_await std::move(working);
    co_return *value;
  };
  EXPECT_EQ(QCoro::waitFor(task()), 42);
}

TEST_F(OffThread, TheWorksErrorReachesTheAwaitingCoroutine) {
  auto task = []() -> QCoro::Task<std::string> {
    auto working = offThread([]() -> int { throw std::runtime_error("record 3: bad value"); });
    try {
      co_await std::move(working);
    } catch (const std::runtime_error& error) {
      co_return error.what();
    }
    co_return "no error";
  };
  EXPECT_EQ(QCoro::waitFor(task()), "record 3: bad value");
}

}  // namespace
