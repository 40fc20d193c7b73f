// One start of the client, composed as the runner's entry point composes it, that notes when the
// start-up's steps happen and ends itself once the awaited screen has painted. startup_bench
// starts it once per measured run, in fresh application and runtime folders.
//
//   startup_probe login|devices RESULT_FILE
//
// The origin of every time is VEYRA_BENCH_ORIGIN_NS (CLOCK_MONOTONIC, set by the starting process
// just before it spawned this one), or the process's start time when that is missing. The marks
// are written to RESULT_FILE as one JSON object of milliseconds; the awaited one is "target":
//   login    the login dialog's first paint;
//   devices  the first paint of a phone's row on the device page with no loading overlay up,
//            i.e. after the automatic login and its sync.
// A start that does not get there within a minute writes {"error": ...}.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/crash_clock.h"
#include "app/crash_dump.h"
#include "app/debugger.h"
#include "app/platform_init.h"
#include "app/run_log.h"
#include "app/running_instance.h"
#include "engine/host/engine_project.h"
#include "sessions/ui_threads.h"
#include "utils/system_check.h"
#include "window/velt_window.h"

namespace {

qint64 monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The process's start from /proc/self/stat (clock ticks after boot) on the monotonic clock.
qint64 processStartNs() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return monotonicNs();
  const QByteArray text = stat.readAll();
  // The fields after the command's closing parenthesis; the start time is the 22nd field.
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 20) return monotonicNs();
  const qint64 ticks = fields.at(19).toLongLong();
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  const qint64 sinceBootNs = qint64(boot.tv_sec) * 1000000000 + boot.tv_nsec;
  const qint64 startedAgoNs = sinceBootNs - ticks * (1000000000 / sysconf(_SC_CLK_TCK));
  return monotonicNs() - startedAgoNs;
}

qint64 originNs() {
  const QByteArray given = qgetenv("VEYRA_BENCH_ORIGIN_NS");
  bool ok = false;
  const qint64 origin = given.toLongLong(&ok);
  return ok ? origin : processStartNs();
}

// The marks of one start, in order, written once.
class Timeline {
 public:
  Timeline(qint64 origin, std::string file) : _origin(origin), _file(std::move(file)) {}

  // The first time counts, or with `latest` the last one.
  void mark(const char* name, bool latest = false) {
    const double at = double(monotonicNs() - _origin) / 1e6;
    for (auto& [known, when] : _marks) {
      if (known != name) continue;
      if (latest) when = at;
      return;
    }
    _marks.emplace_back(name, at);
  }
  [[noreturn]] void finish(const char* error = nullptr) {
    std::string json = "{";
    for (const auto& [name, at] : _marks) {
      char entry[96];
      std::snprintf(entry, sizeof entry, "\"%s\": %.3f, ", name.c_str(), at);
      json += entry;
    }
    json += error ? std::string("\"error\": \"") + error + "\"}" : std::string("\"ok\": true}");
    const int fd = ::open(_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      [[maybe_unused]] const auto written = ::write(fd, json.data(), json.size());
      ::close(fd);
    }
    // The measurement is over: no orderly shutdown, which is not what is measured.
    std::_Exit(error ? 3 : 0);
  }

 private:
  qint64 _origin;
  std::string _file;
  std::vector<std::pair<std::string, double>> _marks;
};

bool isA(const QObject* object, const char* className) {
  return std::strcmp(object->metaObject()->className(), className) == 0;
}

bool inside(const QWidget* widget, const char* className) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (isA(w, className)) return true;
  }
  return false;
}

// Watches every event of the application for the steps of the start-up.
class StartupWatch : public QObject {
 public:
  StartupWatch(Timeline& timeline, bool awaitDevices)
      : _timeline(timeline), _awaitDevices(awaitDevices) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::Show:
        if (widget->isWindow()) _timeline.mark("window_shown");
        if (isA(widget, "VarnoLoadingWidget")) {
          _timeline.mark("loading_shown");
          _loading.insert(widget);
          QObject::connect(widget, &QObject::destroyed, this, [this, widget] { closed(widget); });
        }
        break;
      case QEvent::Hide:
        closed(widget);
        break;
      case QEvent::Paint:
        painted(widget);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void closed(QWidget* widget) {
    if (_loading.erase(widget) != 0 && _loading.empty()) {
      _timeline.mark("loading_closed", true);
    }
  }
  void painted(QWidget* widget) {
    if (isA(widget, "HomeScreen")) _timeline.mark("home_paint");
    if (isA(widget, "DeviceScreen")) _timeline.mark("device_page_paint");
    if (isA(widget, "AccountCorrelationDialog")) {
      _timeline.mark("login_dialog_paint");
      if (!_awaitDevices) {
        _timeline.mark("target");
        _timeline.finish();
      }
    }
    if (isA(widget, "DevicesItem") && inside(widget, "DeviceScreen")) {
      _timeline.mark("phone_row_paint");
      if (_awaitDevices && _loading.empty()) {
        _timeline.mark("target");
        _timeline.finish();
      }
    }
  }

  Timeline& _timeline;
  bool _awaitDevices;
  std::set<QWidget*> _loading;
};

}  // namespace

int main(int argc, char* argv[]) {
  const qint64 origin = originNs();
  if (argc < 3 || (std::strcmp(argv[1], "login") != 0 && std::strcmp(argv[1], "devices") != 0)) {
    std::fprintf(stderr, "usage: startup_probe login|devices RESULT_FILE\n");
    return 2;
  }
  static Timeline timeline(origin, argv[2]);
  timeline.mark("main");
  const bool awaitDevices = std::strcmp(argv[1], "devices") == 0;

  // From here on, the runner's entry point step by step.
  InstallCrashDumpWriter();
  if (!Is64BitSystem()) return 1;

  std::vector<std::string> arguments = CommandLineArgsUtf8(argc, argv);
  const std::unique_ptr<QApplication> application = InitializePlatform(argc, argv, "初始化错误", 1);
  timeline.mark("application");
  StartupWatch watch(timeline, awaitDevices);
  application->installEventFilter(&watch);
  QTimer::singleShot(std::chrono::minutes(1), [] { timeline.finish("timed out"); });

  initLog();

  QTimer crash_clock_refresh;
  crash_clock_refresh.callOnTimeout([] { crash_clock::Refresh(); });
  crash_clock_refresh.start(std::chrono::hours(1));

  if (ShowRunningInstanceWindow(IsDebuggerAttached())) timeline.finish("another instance runs");

  engine::EngineProject project(VEYRA_BENCH_DATA_DIR);
  project.set_entrypoint_arguments(std::move(arguments));

  auto window = std::make_unique<VeltWindow>(project);
  if (!window->CreateFrame("Veyra云客户端", {10, 10}, {1280, 720})) {
    timeline.finish("the window was not created");
  }
  timeline.mark("window_created");
  window->SetQuitWhenClosed(true);

  {
    MainThread main_thread;
    main_thread.RunOnCurrentThreadWithLoop();
  }
  QApplication::exec();
  timeline.finish("the loop ended before the screen painted");
}
