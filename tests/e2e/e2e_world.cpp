/*
 * Builds one complete running client inside the test process and lets tests watch it from outside.
 * Construction goes in one direction: temporary folders and environment, the platform, the three
 * server processes, the settings files holding the ports those servers reported, then the main
 * window. A hook on the engine's messenger copies the manager channel's traffic into _messages,
 * and the simulator writes a journal file; the lookups and waits read these two records. The waits
 * run the event loop on the calling thread, so the application goes on working while a test waits.
 */
#include "e2e_world.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "app/platform_init.h"
#include "app/run_log.h"
#include "channels/velt_manager_channel.h"
#include "control/dialog_lumo_form.h"
#include "engine/codec/standard_method_codec.h"
#include "engine/host/engine.h"
#include "engine/host/engine_project.h"
#include "engine/host/view_controller.h"
#include "engine/messaging/binary_messenger.h"
#include "sessions/pod_registry.h"
#include "sessions/ui_threads.h"
#include "ui_framework/thread_manager.h"
#include "window/velt_window.h"

namespace e2e {

namespace {

constexpr char kManagerChannel[] = "com.channel.manager.varno/methods";
constexpr char kTitle[] = "Veyra云客户端";

World* g_world = nullptr;
// Kept outside World because tests set them before a World exists. They are read while one starts
// and outlast stop(), so a World started later in the same process uses them again.
std::function<std::uint16_t(std::uint16_t)> g_serviceFront;
QString g_appFolder;

std::string text(const QString& value) { return QFile::encodeName(value).toStdString(); }

// The application object comes first, as in lumo_mobile: the guarded one, on the offscreen
// platform unless the environment names another.
void startPlatform() {
  if (QCoreApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt keeps referring to argc and argv for as long as the application object lives, so both are
  // static and outlast this call.
  static int argc = 1;
  static char name[] = "lumo_mobile";
  static char* argv[] = {name, nullptr};
  // Lives until the process ends, as lumo_mobile's does (its end is the process's end).
  static QApplication* application = InitializePlatform(argc, argv, "初始化错误", 1).release();
  Q_UNUSED(application);
}

// Replaces the whole content of the file. A failed open or a short write throws, which ends the
// start of the World.
void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + text(path));
  file.close();
  file.setPermissions(permissions);
}

// Gives a pointer into the map, valid only while the map is alive and unchanged. A value that is
// no map and a key that is absent both give null, so callers need not tell them apart.
const engine::EncodableValue* field(const engine::EncodableValue& map, const char* key) {
  const auto* entries = std::get_if<engine::EncodableMap>(&map);
  if (entries == nullptr) return nullptr;
  const auto found = entries->find(engine::EncodableValue(std::string(key)));
  return found == entries->end() ? nullptr : &found->second;
}

// A missing key and a value of another type both come back as none; a found text is copied and may
// outlive the map.
std::optional<std::string> textField(const engine::EncodableValue& map, const char* key) {
  const engine::EncodableValue* value = field(map, key);
  const auto* found = value ? std::get_if<std::string>(value) : nullptr;
  return found ? std::optional<std::string>(*found) : std::nullopt;
}

}  // namespace

World& World::get() {
  if (g_world == nullptr) {
    // If the constructor throws, g_world stays null and no exit handler is registered, so the next
    // get() tries a fresh start.
    g_world = new World();
    // Whatever a road leaves running ends with the process.
    std::atexit([] { World::stop(); });
  }
  return *g_world;
}

void World::setServiceFront(std::function<std::uint16_t(std::uint16_t)> front) {
  g_serviceFront = std::move(front);
}

void World::setAppFolder(const QString& folder) { g_appFolder = folder; }

void World::stop() {
  World* world = g_world;
  // Cleared before the delete, so a second stop(), such as the one at process exit after a suite
  // has already stopped the World, deletes null and does nothing.
  g_world = nullptr;
  delete world;
}

World::World() {
  for (const QTemporaryDir* dir : {&_work, &_app, &_runtime}) {
    if (!dir->isValid()) throw std::runtime_error("no temporary folder");
  }
  // With a folder given, the temporary _app stays unused and the given folder is left in place at
  // the end, which lets a later World start in it again.
  _appPath = g_appFolder.isEmpty() ? _app.path() : g_appFolder;
  QFile::setPermissions(_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The environment has to be complete before the platform and the application start, as they may
  // read it while starting.
  qputenv("VEYRA_APP_DIR", QFile::encodeName(_appPath));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(_runtime.path()));
  // The user's cache of the road's own (uploads' temporary copies, transfer checkpoints).
  qputenv("XDG_CACHE_HOME", QFile::encodeName(_work.path() + QStringLiteral("/cache")));
  startPlatform();
  startServers();
  writeSettings();
  startApplication();
}

World::~World() {
  // The application's widgets and the engine first, then the framework threads and the servers.
  if (_window) {
    // The hook captures this World. It is removed first so that messages sent while the window is
    // torn down are no longer recorded.
    if (auto* engine = _window->view_controller() ? _window->view_controller()->engine() : nullptr)
      engine->messenger_hub().SetTraceHook(nullptr);
    _window.reset();
  }
  // Objects handed to deleteLater() normally wait for an event loop, and none runs here. They are
  // deleted now, while the framework threads are still there.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (_miscThread) _miscThread->Stop();
  _miscThread.reset();
  // Undoes the registration of this thread in startApplication(), after the thread started later
  // has stopped.
  ui_framework::ThreadManager::UnregisterThread();
  _service.reset();
  _podsim.reset();
  _s3rver.reset();
  // The working folder is still the application folder, and the temporary folders are removed once
  // this body ends; the process must not be left standing in a removed folder.
  if (::chdir("/") != 0) std::perror("chdir /");
}

// As scripts/run starts them: the pods' directory with this run's tokens, the pod simulator on
// it, s3rver with one bucket, then the demo service pointed at the simulator.
void World::startServers() {
  const std::filesystem::path work = text(_work.path());
  const std::filesystem::path pods = work / "pods.json";
  if (runProgram({E2E_DEMO_SERVICE, "pods", pods.string()}) != 0)
    throw std::runtime_error("demo_service did not write the pods");
  {
    std::ifstream in(pods);
    // Parsing without exceptions turns a malformed file into a discarded value, in which podOf()
    // then finds no phone.
    _pods = Json::parse(in, nullptr, false);
  }

  // The simulator is started with port 0 and the port it really has is read from its port file. It
  // must be known before the demo service starts, which takes it as an argument.
  _podsim = std::make_unique<ChildProcess>(
      "podsim",
      std::vector<std::string>{E2E_PODSIM, "--port", "0", "--pods", pods.string(), "--journal",
                               (work / "podsim-journal.jsonl").string(), "--port-file",
                               (work / "podsim.port").string()},
      work / "podsim.out");
  const auto podPort = _podsim->waitForNumber(std::regex("^([0-9]+)"), kWait, work / "podsim.port");
  if (!podPort) throw std::runtime_error("podsim did not start: " + _podsim->errors());
  _podsimPort = static_cast<std::uint16_t>(*podPort);

  std::filesystem::create_directories(work / "s3");
  _s3rver = std::make_unique<ChildProcess>(
      "s3rver",
      std::vector<std::string>{"/usr/bin/env", "node", E2E_S3RVER_SCRIPT, E2E_S3RVER_MODULE,
                               (work / "s3").string(), kBucket},
      work / "s3rver.out");
  const auto s3Port = _s3rver->waitForNumber(std::regex("listening ([0-9]+)"), kWait);
  if (!s3Port) throw std::runtime_error("s3rver did not start: " + _s3rver->errors());
  _s3Port = static_cast<std::uint16_t>(*s3Port);

  _service = std::make_unique<ChildProcess>(
      "demo_service",
      std::vector<std::string>{E2E_DEMO_SERVICE, "--pods", pods.string(), "--pod-port",
                               std::to_string(_podsimPort)},
      work / "service.out");
  // The pattern asks for the line's end too, so a port caught half written, say 41 of 41873, is
  // not taken for the whole number.
  const auto servicePort = _service->waitForNumber(std::regex("^([0-9]+)\n"), kWait);
  if (!servicePort) throw std::runtime_error("demo_service did not start: " + _service->errors());
  _servicePort = static_cast<std::uint16_t>(*servicePort);
  // Only the settings use the front's port. With the service on 41000 and a relay on 42000,
  // config.ini names 42000 while servicePort() still gives 41000.
  _frontPort = g_serviceFront ? g_serviceFront(_servicePort) : _servicePort;
}

// The application folder as an installation and scripts/run leave it: config.ini and obs.ini
// (the owner's alone) pointing at the servers. The device-information library lies beside the
// road programs, as beside lumo_mobile.
void World::writeSettings() const {
  const QByteArray service = "http://127.0.0.1:" + QByteArray::number(_frontPort);
  const QByteArray storage = "http://127.0.0.1:" + QByteArray::number(_s3Port);
  const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
  const QDir app(_appPath);
  writeFile(app.filePath("config.ini"),
            "[Common]\napiBase=" + service + "\nfileHost=" + storage + "/" + kBucket + "/\n",
            ownerOnly);
  writeFile(app.filePath("obs.ini"),
            "[obs]\nendpoint = " + storage + "\nbucket = " + kBucket +
                "\naccess_key_id = S3RVER\nsecret_access_key = S3RVER\n",
            ownerOnly);
}

// lumo_mobile's entry point, in this process: started inside the application folder (the
// vendor libraries write ./logs), the runner's log, framework threads 0 and 1, and the main
// window over the engine project "data" beside the program. Left out: the crash-dump writer
// (the sanitizers report crashes here) and the running-instance lookup (it would find another
// user's lumo_mobile on a shared machine); the loop is the tests' own waits, not exec().
void World::startApplication() {
  if (::chdir(QFile::encodeName(_appPath).constData()) != 0)
    throw std::runtime_error("cannot enter the application folder");
  initLog();

  ui_framework::ThreadManager::RegisterThread(ui_framework::kThreadUI);
  _miscThread = std::make_unique<MiscThread>();
  _miscThread->Start();

  engine::EngineProject project("data");
  project.set_entrypoint_arguments({});
  _window = std::make_unique<VeltWindow>(project);
  if (!_window->CreateFrame(kTitle, {10, 10}, {1280, 720}))
    throw std::runtime_error("the main window was not created");
  _window->SetQuitWhenClosed(true);

  // Recording begins here; whatever passed on the channel earlier is not in _messages.
  _window->view_controller()->engine()->messenger_hub().SetTraceHook(
      [this](const engine::MessageTraceRecord& record) {
        if (record.channel == kManagerChannel)
          recordManagerMessage(record.sender == engine::MessengerSide::kApp, record.message);
      });
}

QWidget* World::frame() const { return _window->Handle(); }

void World::recordManagerMessage(bool fromApp, const std::vector<std::uint8_t>& message) {
  try {
    engine::MethodCall call =
        engine::StandardMethodCodec::GetInstance().DecodeMethodCall(message.data(), message.size());
    _messages.push_back({fromApp, call.method_name(), *call.arguments()});
  } catch (const std::exception&) {
    // A message that cannot be decoded still takes its place in the list, so the count stays true
    // for tests that remember a size and look only at what came after. Its empty arguments are no
    // map, so field() finds nothing in them.
    _messages.push_back({fromApp, "(undecodable)", {}});
  }
}

// Gives the path of the output file, not its text, and an empty string when there is no service.
std::string World::serviceOutput() const {
  return _service ? (std::filesystem::path(text(_work.path())) / "service.out.err").string()
                  : std::string();
}

// Reads the file afresh from its beginning at each call; a file not there yet gives an empty list.
std::vector<Json> World::journal() const {
  std::vector<Json> entries;
  std::ifstream in(std::filesystem::path(text(_work.path())) / "podsim-journal.jsonl");
  std::string line;
  while (std::getline(in, line)) {
    Json entry = Json::parse(line, nullptr, false);
    // A last line still being written does not parse as an object and is left out; a later call
    // reads it whole.
    if (entry.is_object()) entries.push_back(std::move(entry));
  }
  return entries;
}

// Each check goes through the journal from its start, so an entry written before the call matches
// too. A test that wants a new entry must say so in its condition, which is called many times and
// should have no side effects.
std::optional<Json> World::waitForJournal(const std::function<bool(const Json&)>& matches,
                                          std::chrono::milliseconds timeout) const {
  std::optional<Json> found;
  (void)QTest::qWaitFor(
      [&] {
        for (const Json& entry : journal()) {
          if (matches(entry)) {
            found = entry;
            return true;
          }
        }
        return false;
      },
      static_cast<int>(timeout.count()));
  return found;
}

int World::ctl(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {E2E_PODSIM, "ctl", "--port", std::to_string(_podsimPort)};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv);
}

std::string World::podsimOutput() const {
  std::ifstream in(std::filesystem::path(text(_work.path())) / "podsim.out");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Searches all output since the simulator started, so text printed before the call counts at once,
// and a repeat of the same text cannot be told from its first appearance.
bool World::waitForPodsimOutput(const std::string& wanted,
                                std::chrono::milliseconds timeout) const {
  return QTest::qWaitFor([&] { return podsimOutput().find(wanted) != std::string::npos; },
                         static_cast<int>(timeout.count()));
}

// The first pod with the name wins. A pod listed without an id gives an empty string rather than
// none.
std::optional<std::string> World::podOf(const QString& phoneName) const {
  const std::string name = phoneName.toStdString();
  if (!_pods.contains("pods")) return std::nullopt;
  for (const Json& pod : _pods["pods"]) {
    if (pod.value("name", "") == name) return pod.value("id", "");
  }
  return std::nullopt;
}

// Looks from the oldest message on, including those recorded before the call. The match is
// returned as a copy, since _messages may move its elements as it grows.
std::optional<ManagerMessage> World::waitForManagerMessage(
    const std::function<bool(const ManagerMessage&)>& matches,
    std::chrono::milliseconds timeout) const {
  std::optional<ManagerMessage> found;
  (void)QTest::qWaitFor(
      [&] {
        for (const ManagerMessage& message : _messages) {
          if (matches(message)) {
            found = message;
            return true;
          }
        }
        return false;
      },
      static_cast<int>(timeout.count()));
  return found;
}

// Goes from the newest message back, and the first ConnectionChanged event for the phone decides.
// If texture 7 was reported and a later event has no textureId, the result is none, not 7.
std::optional<std::int64_t> World::textureOf(const QString& phoneName) const {
  const std::string name = phoneName.toStdString();
  for (auto it = _messages.rbegin(); it != _messages.rend(); ++it) {
    if (it->fromApp || it->method != "ConnectionChanged") continue;
    if (textField(it->arguments, "name") != name) continue;
    const engine::EncodableValue* texture = field(it->arguments, "textureId");
    if (texture == nullptr) return std::nullopt;  // not streaming any more
    return texture->LongValue();
  }
  return std::nullopt;
}

// Unlike textureOf(), this needs no running stream: the phone's newest event is enough, even one
// without a texture.
std::optional<std::string> World::deviceIdOf(const QString& phoneName) const {
  const std::string name = phoneName.toStdString();
  for (auto it = _messages.rbegin(); it != _messages.rend(); ++it) {
    if (it->fromApp || it->method != "ConnectionChanged") continue;
    if (textField(it->arguments, "name") == name) return textField(it->arguments, "deviceId");
  }
  return std::nullopt;
}

// All the phones must be streaming in the same check; one that stops before the last one starts
// keeps the wait going. An empty list succeeds at once.
bool World::waitForStreaming(const QStringList& phoneNames) const {
  return QTest::qWaitFor(
      [&] {
        for (const QString& name : phoneNames) {
          if (!textureOf(name)) return false;
        }
        return true;
      },
      static_cast<int>(kWait.count()));
}

// The number in since counts entries as journal() returns them, so take it from journal().size()
// before the step that closes the streams. With 40, entries from index 40 on are looked at, and an
// earlier closing of the same pod is ignored.
bool World::waitForStreamsClosed(const QStringList& phoneNames, std::size_t since) const {
  std::set<std::string> pods;
  for (const QString& name : phoneNames) pods.insert(podOf(name).value_or(""));
  return QTest::qWaitFor(
      [&] {
        std::set<std::string> closed;
        const std::vector<Json> entries = journal();
        for (std::size_t i = since; i < entries.size(); ++i) {
          if (entries[i].value("closed", false)) closed.insert(entries[i].value("pod", ""));
        }
        // std::includes needs both ranges sorted, which the sets ensure; closings of other pods do
        // no harm.
        return std::includes(closed.begin(), closed.end(), pods.begin(), pods.end());
      },
      static_cast<int>(kWait.count()));
}

// The registry is asked by device id, so a phone with no connection event yet has no window here.
// The pointer carries no ownership; ask again after anything that may close the window.
CDialogLumoForm* World::controlWindowOf(const QString& phoneName) const {
  const std::optional<std::string> id = deviceIdOf(phoneName);
  PodRegistry* registry = VeltManagerChannel::GetInstance()->registry();
  if (!id || registry == nullptr) return nullptr;
  return static_cast<CDialogLumoForm*>(registry->FindController(*id).get());
}

}  // namespace e2e
