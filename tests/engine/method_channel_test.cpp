// The messenger and method channels between the platform side (runner) and the application
// side (UI application): answers, threads, ordering and the trace hook.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "engine/codec/encodable_value_text.h"
#include "engine/messaging/app_method_channel.h"
#include "engine/messaging/binary_messenger.h"
#include "engine/messaging/message_trace_text.h"
#include "engine/messaging/method_channel.h"
#include "engine/messaging/post_invoke.h"
#include "offscreen_app.h"

namespace {

using engine::AppMethodChannel;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;
using engine::MethodChannel;
using engine::MethodResult;
using engine::MethodResultFunctions;

// Runs calls in both directions through one MessengerHub and checks what the caller gets back, on
// which thread and in which order. Application calls are coroutines that Await drives to an
// Outcome; platform calls take a callback result that Record turns into a Recorded. The test body
// occupies the GUI thread, so answers that come through the event loop arrive only while qWaitFor
// spins it. State that handlers and callbacks write to must therefore outlive that wait.
constexpr char kChannel[] = "test.channel/methods";

// Compares with the thread the application object lives in, so that object must exist before this
// is called.
bool OnGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// How an awaited call of the application side ended.
struct Outcome {
  // Set last, so whoever sees it true can read value or failure.
  bool done = false;
  std::optional<EncodableValue> value;
  std::string failure;  // "platform <code> <message|null> <details>" or "missing"
};

// Turns both ways a call can fail into text, so that tests compare strings instead of catching
// exceptions. The outcome is written through a plain pointer and must outlive the coroutine.
// Another exception type would pass through and leave done false.
QCoro::Task<> Capture(QCoro::Task<EncodableValue> call, Outcome* outcome) {
  try {
    outcome->value = co_await std::move(call);
  } catch (const engine::PlatformException& error) {
    // A missing message and empty details both read as null: an error with only the code -2 gives
    // "platform -2 null null".
    outcome->failure = "platform " + error.code() + " " + error.message().value_or("null") + " " +
                       engine::DescribeValue(error.details());
  } catch (const engine::MissingPluginException&) {
    outcome->failure = "missing";
  }
  outcome->done = true;
}

Outcome Await(QCoro::Task<EncodableValue> call) {
  Outcome outcome;
  // The returned task can be dropped: a QCoro task starts at once and its coroutine lives on until
  // it finishes, driven by the loop below.
  Capture(std::move(call), &outcome);
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.done; }, 30000));
  return outcome;
}

// A platform-side result that records its answer.
struct Recorded {
  // Empty until an answer arrives, which is what the waiting test polls.
  std::string kind;  // "success", "error" or "not implemented"
  // The success value, or the details when the answer is an error.
  EncodableValue value;
  std::string code;
  std::string message;
  // Taken inside the callback, since the test body itself is on the GUI thread anyway.
  bool onGuiThread = false;
};

// The callbacks keep the raw pointer, so the record must outlive the result. Each one replaces the
// whole record, leaving no field from an earlier answer.
std::unique_ptr<MethodResult> Record(Recorded* into) {
  return std::make_unique<MethodResultFunctions>(
      [into](const EncodableValue& value) {
        *into = Recorded{"success", value, "", "", OnGuiThread()};
      },
      [into](const std::string& code, const std::string& message, const EncodableValue& details) {
        *into = Recorded{"error", details, code, message, OnGuiThread()};
      },
      [into] {
        *into = Recorded{"not implemented", EncodableValue(), "", "", OnGuiThread()};
      });
}

class MethodChannelTest : public ::testing::Test {
 protected:
  // GoogleTest constructs the fixture, hub and channels included, before SetUp, so they must not
  // count on the application object; the tests' event loop does need it.
  void SetUp() override { test_support::offscreenApplication(); }

  // Declared before the channels so that it is built first and destroyed last, as both take a
  // messenger from it.
  engine::MessengerHub hub;
  MethodChannel platform{hub.platform(), kChannel};
  AppMethodChannel app{hub.app(), kChannel};
};

TEST_F(MethodChannelTest, AppCallsGetThePlatformAnswerOfEachKind) {
  std::vector<std::string> seen;
  platform.SetMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    seen.push_back(call.method_name() + (OnGuiThread() ? " on gui" : " elsewhere"));
    const std::string& method = call.method_name();
    if (method == "StartPreview") {
      result->Success(EncodableMap{{"started", false}, {"textureId", std::int32_t{0}}});
    } else if (method == "Refuse") {
      result->Error("-1", "arguments invalid", EncodableValue("filePath is required"));
    } else if (method == "RefuseBare") {
      result->Error("-2");
    } else if (method == "Drop") {
      // The result goes without an answer.
    } else {
      result->NotImplemented();
    }
  });

  const Outcome started = Await(app.invokeMethod("StartPreview", EncodableList{}));
  ASSERT_TRUE(started.value.has_value()) << started.failure;
  EXPECT_EQ(*started.value,
            EncodableValue(EncodableMap{{"started", false}, {"textureId", std::int32_t{0}}}));

  EXPECT_EQ(Await(app.invokeMethod("Refuse")).failure,
            "platform -1 arguments invalid string \"filePath is required\"");
  EXPECT_EQ(Await(app.invokeMethod("RefuseBare")).failure, "platform -2 null null");
  // The handler lets the result be destroyed unanswered, and the caller sees the same failure as
  // for NotImplemented instead of waiting forever.
  EXPECT_EQ(Await(app.invokeMethod("Drop")).failure, "missing");
  EXPECT_EQ(Await(app.invokeMethod("GetScreenBoxSelectArea")).failure, "missing");
  // Drop is in the list, so its "missing" came from the lost answer and not from a call that was
  // never delivered.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"StartPreview on gui", "Refuse on gui", "RefuseBare on gui",
                                      "Drop on gui", "GetScreenBoxSelectArea on gui"}));

  // A channel nobody handles answers the same way as a method nobody implements.
  AppMethodChannel unhandled(hub.app(), "nobody.listens/methods");
  EXPECT_EQ(Await(unhandled.invokeMethod("ClearPreviewers")).failure, "missing");
}

TEST_F(MethodChannelTest, EachCallIsAnsweredExactlyOnce) {
  std::vector<std::string> trace;
  hub.SetTraceHook([&](const engine::MessageTraceRecord& record) {
    trace.push_back(engine::DescribeMethodTrace(record));
  });
  platform.SetMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> result) {
    result->Success(EncodableValue("first"));
    result->Error("late", "ignored");
    result->NotImplemented();
  });
  const Outcome outcome = Await(app.invokeMethod("Twice"));
  ASSERT_TRUE(outcome.value.has_value());
  EXPECT_EQ(*outcome.value, EncodableValue("first"));
  // A later call's answer comes after anything the first call still had on its way.
  ASSERT_TRUE(Await(app.invokeMethod("Later")).value.has_value());
  // One record covers a call and its reply. Two calls with three answers each must give two
  // records, not six.
  EXPECT_EQ(trace,
            (std::vector<std::string>{
                "app -> platform test.channel/methods Twice(null) => success string \"first\"",
                "app -> platform test.channel/methods Later(null) => success string \"first\""}));
}

TEST_F(MethodChannelTest, AnswersGivenOnAWorkerThreadReachTheCallerOnTheGuiThread) {
  std::vector<std::thread> workers;
  platform.SetMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    // The worker may outlive the handler's call, so it owns the result and a copy of the arguments
    // and keeps no reference to call.
    workers.emplace_back([result = std::move(result), value = *call.arguments()]() mutable {
      result->Success(value);
    });
  });
  bool resumedOnGui = false;
  Outcome outcome;
  // A coroutine lambda without captures: the closure is a temporary that is gone after this
  // statement, while parameters are kept in the coroutine frame across the co_await.
  [](AppMethodChannel& channel, Outcome* out, bool* onGui) -> QCoro::Task<> {
    out->value = co_await channel.invokeMethod("Echo", EncodableValue(std::int64_t{42}));
    *onGui = OnGuiThread();
    out->done = true;
  }(app, &outcome, &resumedOnGui);
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.done; }, 30000));
  // Destroying a std::thread that is still joinable ends the process.
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(*outcome.value, EncodableValue(std::int64_t{42}));
  EXPECT_TRUE(resumedOnGui);
}

TEST_F(MethodChannelTest, EventsSentFromAWorkerThreadAreHandledOnTheGuiThreadInOrder) {
  // Needs no lock as long as the handler runs on the GUI thread, which allOnGui checks.
  std::vector<std::int64_t> order;
  bool allOnGui = true;
  app.setMethodCallHandler([&](MethodCall call) -> QCoro::Task<EncodableValue> {
    allOnGui = allOnGui && OnGuiThread();
    order.push_back(std::get<EncodableMap>(*call.arguments()).at("n").LongValue());
    co_return EncodableValue(std::int32_t{0});
  });
  constexpr int kEvents = 300;
  std::thread worker([this] {
    for (int n = 0; n < kEvents; ++n) {
      // No result object is passed, so these are plain events; the handler's return value goes
      // unused here.
      platform.InvokeMethod("ConnectionChanged",
                            std::make_unique<EncodableValue>(EncodableMap{{"n", n}}));
    }
  });
  // The GUI thread is blocked here until all 300 events are sent, so sending must not wait for it,
  // and the events have to be queued until the loop spins.
  worker.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == kEvents; }, 30000));
  for (int n = 0; n < kEvents; ++n) ASSERT_EQ(order[n], n);
  EXPECT_TRUE(allOnGui);
}

TEST_F(MethodChannelTest, AppHandlersAnswerWithValueErrorOrNotImplemented) {
  // The call is taken by value and so lives in the coroutine frame; the reference to its method
  // name stays valid after the sleep.
  app.setMethodCallHandler([](MethodCall call) -> QCoro::Task<EncodableValue> {
    const std::string& method = call.method_name();
    if (method == "Later") {
      // Suspends so that the answer comes only after the handler has first returned to its caller.
      co_await QCoro::sleepFor(std::chrono::milliseconds(20));
      co_return EncodableValue(std::int32_t{0});
    }
    if (method == "Platform") throw engine::PlatformException("E9", "no", EncodableValue(true));
    if (method == "Missing") throw engine::MissingPluginException("Missing");
    // An exception of no special type becomes an error with the code "error", its what() as the
    // message and null details.
    if (method == "Broken") throw std::runtime_error("broken state");
    co_return *call.arguments();
  });
  struct Case {
    const char* method;
    std::string kind;
    std::string code;
    std::string message;
    EncodableValue value;
  };
  const Case cases[] = {
      {"Echo", "success", "", "", EncodableValue(std::vector<double>{1.5})},
      {"Later", "success", "", "", EncodableValue(std::int32_t{0})},
      {"Platform", "error", "E9", "no", EncodableValue(true)},
      {"Missing", "not implemented", "", "", EncodableValue()},
      {"Broken", "error", "error", "broken state", EncodableValue()},
  };
  for (const auto& c : cases) {
    Recorded recorded;
    platform.InvokeMethod(c.method, std::make_unique<EncodableValue>(std::vector<double>{1.5}),
                          Record(&recorded));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorded.kind.empty(); }, 30000)) << c.method;
    EXPECT_EQ(recorded.kind, c.kind) << c.method;
    EXPECT_EQ(recorded.code, c.code) << c.method;
    EXPECT_EQ(recorded.message, c.message) << c.method;
    EXPECT_EQ(recorded.value, c.value) << c.method;
    EXPECT_TRUE(recorded.onGuiThread);
  }
}

TEST_F(MethodChannelTest, UndecodableCallsAreAnsweredNotImplementedWithoutReachingTheHandler) {
  bool reached = false;
  platform.SetMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
    reached = true;
    result->Success();
  });
  const std::uint8_t garbage[] = {0x03, 0x01, 0x00, 0x00, 0x00, 0x00};  // name is not a text
  // Tells no reply yet (no value) from an empty reply (0).
  std::optional<std::size_t> replySize;
  // Sends raw bytes through the messenger, since a method channel would encode a well-formed call.
  hub.app()->Send(kChannel, garbage, sizeof garbage,
                  [&](const std::uint8_t*, std::size_t size) { replySize = size; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return replySize.has_value(); }, 30000));
  // A reply of no bytes is how "not implemented" looks at messenger level.
  EXPECT_EQ(*replySize, 0u);
  EXPECT_FALSE(reached);
}

TEST_F(MethodChannelTest, TraceShowsEveryCallAndReplyWithValueTypes) {
  std::vector<std::string> trace;
  hub.SetTraceHook([&](const engine::MessageTraceRecord& record) {
    trace.push_back(engine::DescribeMethodTrace(record));
  });
  platform.SetMethodCallHandler([](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    result->Success(EncodableMap{{"started", false}, {"textureId", std::int32_t{0}}});
  });
  // Awaited before the next call is made, so that the order of the two records is fixed.
  Await(app.invokeMethod("StartPreview", EncodableList{}));
  MethodChannel(hub.platform(), "nobody.listens/methods")
      .InvokeMethod("ConnectionChanged",
                    std::make_unique<EncodableValue>(
                        EncodableMap{{"status", std::int32_t{2}}, {"textureId", std::int64_t{5}}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return trace.size() == 2; }, 30000));
  EXPECT_EQ(trace[0],
            "app -> platform test.channel/methods StartPreview(list[]) => success "
            "map{string \"started\": bool false, string \"textureId\": int32 0}");
  // The trace marks the lack of a handler, which the caller itself cannot tell from an
  // unimplemented method.
  EXPECT_EQ(trace[1],
            "platform -> app nobody.listens/methods ConnectionChanged(map{string \"status\": "
            "int32 2, string \"textureId\": int64 5}) => not implemented (no handler)");
}

TEST_F(MethodChannelTest, PostInvokeRunsClosuresOnTheGuiThreadInPostingOrder) {
  std::vector<int> order;
  // Atomic because it would be written from another thread in just the case it is there to detect.
  std::atomic<bool> offGui{false};
  std::thread worker([&] {
    for (int n = 0; n < 100; ++n) {
      // n is copied because the loop moves on before the closure runs; the references hold because
      // the test waits for all 100 closures.
      engine::PostInvoke([&order, &offGui, n] {
        if (!OnGuiThread()) offGui = true;
        order.push_back(n);
      });
    }
  });
  worker.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 100; }, 30000));
  for (int n = 0; n < 100; ++n) ASSERT_EQ(order[n], n);
  EXPECT_FALSE(offGui);
}

}  // namespace
