/*
 * Runs both ends of the native bridge in one process, with the test playing the runner. An
 * application call reaches a FakeRunner twice: its method handler records and answers the decoded
 * call, and the hub's trace hook supplies the raw bytes, matched to the recorded calls by order.
 * Events go the other way through send, which turns the event loop until the answer is in.
 * ShownMessages collects the overlays' texts from application-wide Show events, while drain moves
 * the fake clock.
 */
#include "bridge_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <algorithm>
#include <optional>

#include "commons/native/native_messenger.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "offscreen_app.h"
#include "provider/global_data.h"

namespace bridge_test {

namespace {

// The fake runners alive now; the trace hook hands each call's bytes to its channel's runner.
std::vector<FakeRunner*>& liveRunners() {
  // Raw pointers, not owned: a runner adds itself when built and must take itself out when
  // destroyed, or the trace hook would call a dead object.
  static std::vector<FakeRunner*> runners;
  return runners;
}

}  // namespace

engine::MessengerHub& hub() {
  static engine::MessengerHub* messenger = [] {
    test_support::offscreenApplication();
    auto* created = new engine::MessengerHub;
    native_messenger::install(created->app());
    created->SetTraceHook([](const engine::MessageTraceRecord& record) {
      // The runner's own messages are skipped, or traced could take an event's bytes for those of
      // a call on the same channel.
      if (record.sender != engine::MessengerSide::kApp) return;
      for (FakeRunner* runner : liveRunners()) runner->traced(record);
    });
    return created;
  }();
  return *messenger;
}

void messengerRoundTrip() {
  static const std::string channel = "test.sentinel";
  hub().platform()->SetMessageHandler(
      channel, [](const std::uint8_t*, std::size_t, engine::BinaryReply reply) {
        const std::uint8_t answer = 1;
        reply(&answer, 1);
      });
  // Shared with the reply callback, which may still run after the wait below has timed out and
  // this frame is gone.
  auto answered = std::make_shared<bool>(false);
  const std::uint8_t message = 0;
  hub().app()->Send(channel, &message, 1,
                    [answered](const std::uint8_t*, std::size_t) { *answered = true; });
  EXPECT_TRUE(eventually([&] { return *answered; })) << "the messenger's round trip was lost";
}

void FakeRunner::traced(const engine::MessageTraceRecord& record) {
  if (record.channel != _channel) return;
  // Answers are delivered in the order of the calls.
  for (RunnerCall& call : calls) {
    // Empty bytes mark a call still waiting for its record: with two calls recorded and the first
    // filled, the next record goes to the second.
    if (call.bytes.empty()) {
      call.bytes = record.message;
      return;
    }
  }
}

FakeRunner::FakeRunner(std::string channel)
    : _channel(std::move(channel)), _runnerSide(hub().platform(), _channel) {
  liveRunners().push_back(this);
  _runnerSide.SetMethodCallHandler(
      [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        calls.push_back({call.method_name(), *call.arguments(), {}});
        // hold is asked before answer. A held result is moved out because result is destroyed when
        // this handler returns; for the same reason answer has to use its reference before
        // returning.
        if (hold && hold(call)) {
          held.push_back(std::move(result));
        } else if (answer) {
          answer(call, *result);
        } else {
          result->Success(EncodableValue(call.method_name()));
        }
      });
}

FakeRunner::~FakeRunner() {
  // The handler captures this and the messenger outlives the runner, so it is detached before the
  // members go.
  _runnerSide.SetMethodCallHandler(nullptr);
  std::erase(liveRunners(), this);
}

engine::MethodReply FakeRunner::send(const std::string& method, EncodableValue arguments) {
  auto reply = std::make_shared<std::optional<engine::MethodReply>>();
  auto answered = [reply](engine::MethodReply::Kind kind, EncodableValue value) {
    engine::MethodReply decoded;
    decoded.kind = kind;
    decoded.result = std::move(value);
    *reply = std::move(decoded);
  };
  _runnerSide.InvokeMethod(
      method, std::make_unique<EncodableValue>(std::move(arguments)),
      std::make_unique<engine::MethodResultFunctions>(
          [answered](const EncodableValue& value) {
            answered(engine::MethodReply::Kind::kSuccess, value);
          },
          [answered](const std::string&, const std::string&, const EncodableValue& details) {
            answered(engine::MethodReply::Kind::kError, details);
          },
          [answered] { answered(engine::MethodReply::Kind::kNotImplemented, {}); }));
  EXPECT_TRUE(eventually([reply] { return reply->has_value(); })) << method;
  // After a timeout the expectation above has failed; the default reply lets the caller carry on
  // without reading an empty optional.
  return reply->value_or(engine::MethodReply{});
}

ShownMessages::ShownMessages() {
  test_support::offscreenApplication();
  _host = std::make_unique<QWidget>();
  _host->resize(1000, 700);
  _host->show();
  OverlayHost::instance().install(_host.get());
  QCoreApplication::instance()->installEventFilter(this);
}

ShownMessages::~ShownMessages() {
  QCoreApplication::instance()->removeEventFilter(this);
  _host.reset();
  // Deletes the objects left to deleteLater now, while _clock, a member destroyed after this body,
  // still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Returns the whole list since construction, not the news since the last call: after 3 earlier
// messages, a caller expecting one more passes 4 and skips the first 3.
QStringList ShownMessages::drain(int expected) {
  QElapsedTimer waited;
  waited.start();
  // What shows may wait both for outside events (a reply) and for the clock: the loop turns
  // while the clock moves on.
  while (_shown.size() < expected && waited.elapsed() < 30000) {
    (void)QTest::qWaitFor([&] { return _shown.size() >= expected; }, 10);
    _clock.advance(std::chrono::milliseconds(100));
  }
  // 200 steps of 100 ms make the 20 s. Events are processed between the steps, so that what one
  // step sets off can start its own time within the same run.
  for (int step = 0; step < 200; ++step) {
    _clock.advance(std::chrono::milliseconds(100));
    QCoreApplication::processEvents();
  }
  return _shown;
}

bool ShownMessages::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show) return false;
  if (std::any_of(_seen.begin(), _seen.end(),
                  [watched](const QPointer<const QObject>& seen) { return seen == watched; })) {
    return false;
  }
  if (const auto* toast = qobject_cast<const VarnoToastWidget*>(watched)) {
    _seen.push_back(watched);
    const std::optional<QString> icon = toast->iconAsset();
    const QString mark = !icon                                      ? QString()
                         : *icon == VarnoToastWidget::iconFor(true) ? QStringLiteral("✓ ")
                                                                    : QStringLiteral("✗ ");
    _shown << QStringLiteral("toast ") + mark + toast->message();
  } else if (const auto* notice = qobject_cast<const VarnoNotifyWidget*>(watched)) {
    _seen.push_back(watched);
    static const char* kinds[] = {"success", "failure", "error", "warning", "alert"};
    // The name is picked by the kind's numeric value, so the array must keep the enumeration's
    // order.
    _shown << QStringLiteral("notice ") + kinds[static_cast<int>(notice->kind())] +
                  QStringLiteral(" ") + notice->message();
  }
  return false;
}

AppProviders::AppProviders() { container.read<GlobalDataNotifier>(); }

AppProviders::~AppProviders() = default;

}  // namespace bridge_test
