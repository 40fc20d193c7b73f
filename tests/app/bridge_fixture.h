#pragma once

// The native bridge in tests: the process's messenger with the application's channel wrappers
// bound to its application side, a fake runner on its platform side, the overlays on a clock
// the test advances, and a provider container through which the channels reach their fakes.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/codec/encodable_value.h"
#include "engine/codec/encodable_value_text.h"
#include "engine/codec/standard_method_codec.h"
#include "engine/messaging/binary_messenger.h"
#include "engine/messaging/method_channel.h"
#include "engine/messaging/method_result.h"
#include "fake_clock.h"
#include "provider/provider_container.h"

namespace bridge_test {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

inline constexpr char kManagerChannel[] = "com.channel.manager.varno/methods";
inline constexpr char kObsChannel[] = "com.channel.obs.varno/methods";

// The process's messenger. The wrappers bind to its application side at their first use and
// keep it, so it lives as long as the process.
engine::MessengerHub& hub();

// Sends a message from the application's side on a channel of its own and waits for its answer.
// The messenger delivers messages and answers in the order they were sent: by then every call the
// application had sent has reached the runner, and every answer the runner had given has reached
// the application. The positive event after which "nothing more was sent" holds.
void messengerRoundTrip();

// One call that reached the fake runner, as decoded, with the raw bytes of the message.
struct RunnerCall {
  std::string method;
  EncodableValue arguments;
  std::vector<std::uint8_t> bytes;
};

// The runner's side of one channel: records every call of the application and answers it with
// `answer` (by default success with the method's name).
class FakeRunner {
 public:
  using Answer = std::function<void(const engine::MethodCall&, engine::MethodResult&)>;

  explicit FakeRunner(std::string channel);
  ~FakeRunner();

  std::vector<RunnerCall> calls;
  Answer answer;
  // When set, a call for which it is true is left unanswered: its result waits in `held` for the
  // test to answer it. Every held result is to be answered before the test ends.
  std::function<bool(const engine::MethodCall&)> hold;
  std::vector<std::unique_ptr<engine::MethodResult>> held;

  // Sends an event to the application as the runner does and waits for its answer, which it
  // returns (decoded).
  engine::MethodReply send(const std::string& method, EncodableValue arguments = {});

  // Takes the bytes of this channel's calls from the messenger's trace.
  void traced(const engine::MessageTraceRecord& record);

 private:
  std::string _channel;
  engine::MethodChannel _runnerSide;
};

// Every toast and notice shown while it lives, in order: "toast ✓ text", "toast ✗ text",
// "toast text" (no icon), "notice success text" (or failure, warning, error, alert).
class ShownMessages : public QObject {
 public:
  ShownMessages();
  ~ShownMessages() override;

  // Waits (the clock running on meanwhile) until at least `expected` messages were shown, then
  // lets the clock run 20 s more, so that queued toasts come out, and returns what was shown.
  QStringList drain(int expected = 0);
  // The clock the overlays run on while this lives.
  test_support::FakeClock& clock() { return _clock; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  test_support::FakeClock _clock;
  std::unique_ptr<QWidget> _host;
  QStringList _shown;
  // The overlays already recorded, held weakly: a later overlay may get the address of one that
  // is gone, and must be recorded all the same.
  std::vector<QPointer<const QObject>> _seen;
};

// Runs the event loop until the condition holds (at most twenty seconds: a loaded machine
// running sanitized builds can take seconds to deliver an engine message).
inline bool eventually(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, 20000);
}

// The container that code outside the screens reads (Global::ref) while it lives.
class AppProviders {
 public:
  AppProviders();
  ~AppProviders();
  ProviderContainer container;
};

}  // namespace bridge_test
