// The toolkit's error hook: what escapes an event handler reaches the installed handler through
// the guarded application object, and the event loop goes on.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/host/error_hook.h"

// Full stacks for allocations, so that the leak suppression of the mouse event that Qt's widget
// dispatch leaves behind when an error unwinds through it (tests/lsan.supp) can match.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}

namespace {

// The process's application object must be the guarded one, made before anything else.
QApplication& GuardedApp() {
  static int argc = 1;
  static char name[] = "error-hook-test";
  static char* argv[] = {name, nullptr};
  static auto* app = new engine::GuardedApplication(argc, argv);
  return *app;
}

std::string TextOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "?";
  }
}

class ThrowingWidget : public QWidget {
 protected:
  void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("press failed"); }
};

class ErrorHook : public ::testing::Test {
 protected:
  void SetUp() override {
    GuardedApp();
    engine::SetErrorHandler(
        [this](std::exception_ptr error) { reported.push_back(TextOf(error)); });
  }
  void TearDown() override { engine::SetErrorHandler({}); }

  std::vector<std::string> reported;
};

TEST_F(ErrorHook, ErrorsOfTimersAndInputReachTheHandlerAndTheLoopGoesOn) {
  bool laterRan = false;
  QTimer::singleShot(0, [] { throw std::runtime_error("timer failed"); });
  QTimer::singleShot(5, [&laterRan] { laterRan = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return laterRan; }, 30000));

  ThrowingWidget widget;
  widget.resize(50, 50);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  QTest::mousePress(&widget, Qt::LeftButton);
  QTest::mouseRelease(&widget, Qt::LeftButton);

  EXPECT_EQ(reported, (std::vector<std::string>{"timer failed", "press failed"}));
}

TEST_F(ErrorHook, ReportingWithoutAHandlerSaysSoAndAFailingHandlerIsContained) {
  engine::SetErrorHandler({});
  EXPECT_FALSE(engine::ReportError(std::make_exception_ptr(std::runtime_error("x"))));

  engine::SetErrorHandler([](std::exception_ptr) { throw std::logic_error("handler failed"); });
  EXPECT_TRUE(engine::ReportError(std::make_exception_ptr(std::runtime_error("x"))));

  // Replacing hands back the one replaced.
  const engine::ErrorHandler previous = engine::SetErrorHandler({});
  EXPECT_TRUE(static_cast<bool>(previous));
}

}  // namespace
