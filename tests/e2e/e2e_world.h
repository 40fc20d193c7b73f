#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "e2e_children.h"
#include "engine/codec/encodable_value.h"

class CDialogLumoForm;
class MiscThread;
class QWidget;
class VeltWindow;

namespace e2e {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// Waits end on the event that finishes a step; this only bounds a hang (the machine is loaded).
constexpr std::chrono::milliseconds kWait = 60s;

// The two accounts of the demo service and its one code for every SMS.
struct Account {
  const char* mobile;
  const char* password;
};
constexpr Account kDemoAccount{"13800000001", "demo1234"};
constexpr Account kSecondAccount{"13800000002", "demo1234"};  // asks for a second verification
constexpr const char* kSmsCode = "246810";

// One message of the manager channel between the UI application and the runner, decoded.
struct ManagerMessage {
  bool fromApp = true;  // a call of the application; otherwise an event of the runner
  std::string method;
  engine::EncodableValue arguments;
};

// The world of a road: the demo service, the pod simulator and s3rver as child processes on
// loopback, an application folder with their config.ini and obs.ini, and the main window with
// the built data/app.so composed as lumo_mobile's entry point composes it. One per process (the
// runner allows one main window a process); started by the first get(), stopped by stop() or at
// the end of the process. Everything on the GUI thread.
class World {
 public:
  static World& get();
  // Closes the window and ends the servers; no process of the road is left.
  static void stop();
  // Where the application is to reach the demo service, given the service's port: a road that
  // puts a relay in front of the service returns the relay's port. Before the first get().
  static void setServiceFront(std::function<std::uint16_t(std::uint16_t servicePort)> front);
  // An existing application folder to start in instead of a fresh one, as a second start of the
  // client finds the folder its first start left. Before the first get().
  static void setAppFolder(const QString& folder);

  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  VeltWindow& window() const { return *_window; }
  // The main window's top-level widget (the frame the application draws in).
  QWidget* frame() const;
  // The application folder (VEYRA_APP_DIR, the working folder), without a trailing "/".
  QString appFolder() const { return _appPath; }
  std::uint16_t podsimPort() const { return _podsimPort; }
  std::uint16_t servicePort() const { return _servicePort; }
  // The demo service's error output, where it writes what it recorded.
  std::string serviceOutput() const;
  std::uint16_t s3Port() const { return _s3Port; }
  static constexpr const char* kBucket = "veyra-e2e";

  // ---- the pod simulator ----
  // Every journaled call so far ({"time","pod","client","op","args"}), in journal order.
  std::vector<Json> journal() const;
  // The first journal entry that matches, waiting for it.
  std::optional<Json> waitForJournal(const std::function<bool(const Json&)>& matches,
                                     std::chrono::milliseconds timeout = kWait) const;
  // Runs "podsim ctl --port <port> args..."; its exit status.
  int ctl(const std::vector<std::string>& args) const;
  // What the simulator printed so far (its listening line, a restarted pod going down and
  // coming back).
  std::string podsimOutput() const;
  // Waits until the simulator printed the text; false when it did not.
  bool waitForPodsimOutput(const std::string& wanted,
                           std::chrono::milliseconds timeout = kWait) const;
  // The pod of a phone by its name, from the simulator's directory.
  std::optional<std::string> podOf(const QString& phoneName) const;

  // ---- the manager channel ----
  // Each message is recorded as its answer reaches its sender: a call of the application is
  // here once the application has taken the runner's answer.
  const std::vector<ManagerMessage>& managerMessages() const { return _messages; }
  std::optional<ManagerMessage> waitForManagerMessage(
      const std::function<bool(const ManagerMessage&)>& matches,
      std::chrono::milliseconds timeout = kWait) const;
  // The texture of a previewed phone, as the runner last reported it streaming.
  std::optional<std::int64_t> textureOf(const QString& phoneName) const;
  // The device id of a phone, as the runner last reported its connection.
  std::optional<std::string> deviceIdOf(const QString& phoneName) const;
  // Waits until every phone named reported streaming; false when one did not.
  bool waitForStreaming(const QStringList& phoneNames) const;
  // Waits until the pod of every phone named journaled its connection's end after the
  // journal's first `since` entries; false when one did not.
  bool waitForStreamsClosed(const QStringList& phoneNames, std::size_t since) const;

  // ---- the runner ----
  // The control window the runner shows for a phone, none while it has none.
  CDialogLumoForm* controlWindowOf(const QString& phoneName) const;

 private:
  World();
  void startServers();
  void writeSettings() const;
  void startApplication();
  void recordManagerMessage(bool fromApp, const std::vector<std::uint8_t>& message);

  QTemporaryDir _work;     // pod directory, journal, s3rver data, server output, user's cache
  QTemporaryDir _app;      // the application folder, unless one was given
  QString _appPath;        // the application folder in use
  QTemporaryDir _runtime;  // XDG_RUNTIME_DIR
  std::unique_ptr<ChildProcess> _podsim;
  std::unique_ptr<ChildProcess> _s3rver;
  std::unique_ptr<ChildProcess> _service;
  std::uint16_t _podsimPort = 0;
  std::uint16_t _servicePort = 0;
  std::uint16_t _frontPort = 0;  // the port config.ini names for the service
  std::uint16_t _s3Port = 0;
  Json _pods;
  std::unique_ptr<MiscThread> _miscThread;
  std::unique_ptr<VeltWindow> _window;
  std::vector<ManagerMessage> _messages;
};

}  // namespace e2e
