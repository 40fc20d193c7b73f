// A small UI application for the engine host test. It fills the view with its root widget,
// drives the window frame once it is ready and answers calls on "test.app/methods". With the
// entry argument "handshake" it calls "ready" on "test.platform/methods" at start and reports
// how that call ended with "outcome"; with "fail" it refuses to start, and with "fail-why" it
// also says why.
#include <QLabel>
#include <QStringList>
#include <algorithm>

#include "engine/codec/encodable_value_text.h"
#include "engine/host/engine_context.h"
#include "engine/messaging/app_method_channel.h"
#include "engine/plugins/window_frame.h"

namespace {

QCoro::Task<> ReportReadyOutcome(engine::AppMethodChannel channel) {
  std::string outcome;
  try {
    const engine::EncodableValue value = co_await channel.invokeMethod("ready");
    outcome = "success " + engine::DescribeValue(value);
  } catch (const engine::MissingPluginException&) {
    outcome = "not implemented";
  } catch (const engine::PlatformException& error) {
    outcome = "error " + error.code();
  }
  try {
    co_await channel.invokeMethod("outcome", engine::EncodableValue(outcome));
  } catch (const std::exception&) {
  }
}

QCoro::Task<engine::EncodableValue> Answer(engine::MethodCall call) {
  if (call.method_name() == "echo") co_return *call.arguments();
  if (call.method_name() == "fail") {
    throw engine::PlatformException("E1", "refused", engine::EncodableValue(7));
  }
  throw engine::MissingPluginException(call.method_name());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int app_main(engine::EngineContext* context) {
  const auto& arguments = context->entrypointArguments();
  auto given = [&arguments](const char* argument) {
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
  };
  if (given("fail")) return 3;
  if (given("fail-why")) {
    context->setStartupFailure("the settings box cannot be opened");
    return 4;
  }

  QStringList shown;
  for (const auto& argument : arguments) shown << QString::fromStdString(argument);
  auto* root = new QLabel(shown.join(' '));
  root->setObjectName(QStringLiteral("testAppRoot"));
  context->setRootWidget(root);

  engine::WindowFrame* frame = context->windowFrame();
  frame->whenReady([frame] {
    frame->setTitle(QStringLiteral("Engine test app"));
    frame->setMinimumSize(QSize(640, 360));
    frame->setSize(QSize(640, 360));
    frame->centerOnScreen();
    frame->show();
  });

  engine::AppMethodChannel(context->messenger(), "test.app/methods").setMethodCallHandler(Answer);
  if (given("handshake")) {
    ReportReadyOutcome(engine::AppMethodChannel(context->messenger(), "test.platform/methods"));
  }
  return 0;
}
