// A small UI application that the runner's process tests install as data/app.so. It writes
// "started" to window_events.txt in the application folder when it starts, and "shown" or
// "hidden" each time the main window is shown or hidden. Entry arguments: "hidden" leaves the
// window hidden; "close" writes an info line to the runner's log and then closes the window;
// "warn" writes a warning line (written to the file at once) and then "warned" to the events;
// "overflow-thread" overflows the stack of a thread it starts once the window is shown.
#include <spdlog/spdlog.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <thread>

#include "engine/host/engine_context.h"
#include "engine/plugins/window_frame.h"

namespace {

QString AppFolder() {
  const QString configured = qEnvironmentVariable("VEYRA_APP_DIR");
  return configured.isEmpty() ? QCoreApplication::applicationDirPath() : configured;
}

void Record(const char* line) {
  QFile events(AppFolder() + QStringLiteral("/window_events.txt"));
  if (events.open(QIODevice::Append)) events.write(QByteArray(line) + '\n');
}

class VisibilityRecorder : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) Record("shown");
    if (event->type() == QEvent::Hide) Record("hidden");
    return false;
  }
};

// Recurses until the thread's stack is gone; the frames are kept by the use of their buffers.
volatile bool g_recurse = true;
__attribute__((noinline)) int OverflowTheStack(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return g_recurse ? OverflowTheStack(depth + 1) + frame[0] : 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int app_main(engine::EngineContext* context) {
  const auto& arguments = context->entrypointArguments();
  auto given = [&arguments](const char* argument) {
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
  };
  auto* root = new QLabel(QStringLiteral("runner test app"));
  context->setRootWidget(root);
  Record("started");

  engine::WindowFrame* frame = context->windowFrame();
  const bool hidden = given("hidden");
  const bool close = given("close");
  const bool overflow = given("overflow-thread");
  const bool warn = given("warn");
  frame->whenReady([frame, hidden, close, overflow, warn] {
    if (warn) {
      spdlog::warn("runner test app is running");
      Record("warned");
    }
    frame->window()->installEventFilter(new VisibilityRecorder(frame->window()));
    if (!hidden) frame->show();
    if (close) {
      spdlog::info("runner test app closes the main window");
      frame->close();
    }
    if (overflow) std::thread([] { OverflowTheStack(0); }).detach();
  });
  return 0;
}
