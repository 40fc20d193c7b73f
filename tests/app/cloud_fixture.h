#pragma once

// The cloud disk in tests: its state and transfer list in a provider container (as the
// application registers them), the object-storage channel on the process's messenger with a
// fake runner, the overlays recorded, and the service's API on a loopback fake service.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <memory>
#include <string>

#include "bridge_fixture.h"
#include "commons/global.h"
#include "commons/native/windows_obs_channel.h"
#include "fake_service.h"
#include "provider/cloud_disk_install.h"
#include "provider/device_cloud.h"
#include "provider/device_dialog_builders.h"
#include "provider/transfer_data.h"
#include "run_task.h"
#include "screen/cloud/cloud_device_dialogs.h"
#include "temp_app_dir.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace cloud_test {

using bridge_test::eventually;

// The list sorted, for messages whose order depends on toasts queueing behind each other.
inline QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

inline QString md5Of(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

inline std::string utf8(const QString& text) { return text.toStdString(); }

// Counts the states a notifier publishes.
template <typename Notifier>
class Publications {
 public:
  explicit Publications(Notifier& notifier)
      : _subscription(notifier.listen([this](const auto&) { ++count; })) {}
  int count = 0;

 private:
  Subscription _subscription;
};

class CloudTest : public testing::Test {
 protected:
  void SetUp() override {
    bridge_test::hub();
    WindowsObsChannel::instance();
    QDir(app.path()).mkpath("logs");
    Global::fileHost = "http://files.example/";
    service.start();
    Global::apiBase = QString::fromStdString(service.baseUrl());
    providers = std::make_unique<bridge_test::AppProviders>();
    installCloudDisk(providers->container);
    registerCloudDiskDialogs(providers->container.read<DeviceDialogBuilders>(),
                             providers->container);
  }
  void TearDown() override {
    providers.reset();
    Global::fileHost.clear();
    Global::apiBase.clear();
  }

  DeviceCloudNotifier& cloud() { return providers->container.read<DeviceCloudNotifier>(); }
  TransferDataNotifier& transfers() { return providers->container.read<TransferDataNotifier>(); }

  // Answers the route with the service's envelope.
  void reply(const std::string& method, const std::string& path, int code, const Json& data,
             const std::string& msg = "success") {
    auto answer = fake_service::Reply::envelope(code, data, msg);
    answer.headers.emplace_back("Connection", "close");
    service.reply(method, path, answer);
  }

  // Runs the event loop until the service has received `count` requests.
  bool requestsArrived(std::size_t count) {
    return eventually([this, count] { return service.requestCount() >= count; });
  }

  // The requests that reached the service: method, path (with its query) and body.
  QStringList served() const {
    QStringList lines;
    for (const auto& request : service.requests()) {
      lines << QString::fromStdString(request.method + " " + request.target +
                                      (request.body.empty() ? "" : " " + request.body));
    }
    return lines;
  }

  // A file under the application folder; returns its path.
  QString file(const QString& name, const QByteArray& bytes) const {
    return app.write("picked/" + name, bytes);
  }

  // A stand-in "aapt2" at `relative` (by default on PATH): its version text goes to the error
  // output (or the standard output with `versionOnStdout`), and "dump badging" prints
  // `badging` (setBadging changes it). Each run leaves a line in "ran.txt" beside it. While a
  // named pipe "hold-COMMAND" lies beside it, a run of COMMAND ("version", "dump") is held: it
  // opens the pipe, makes "held-COMMAND" and goes on once a line arrives on the pipe.
  QString installTool(const QByteArray& badging, bool versionOnStdout = false,
                      const QString& relative = "tools/aapt2") const {
    const QString tool = app.file(relative);
    app.write(QFileInfo(relative).path() + "/badging.txt", badging);
    const QByteArray redirect = versionOnStdout ? "" : " >&2";
    app.write(relative,
              "#!/bin/sh\nPATH=/usr/bin:/bin\nd=$(dirname \"$0\")\necho \"$1\" >> \"$d/ran.txt\"\n"
              "if [ -p \"$d/hold-$1\" ]; then\n"
              "  exec 3<>\"$d/hold-$1\"\n  : > \"$d/held-$1\"\n  read line <&3\nfi\n"
              "if [ \"$1\" = version ]; then\n"
              "  echo 'Android Asset Packaging Tool (aapt) 2.19-test'" +
                  redirect +
                  "\n  exit 0\nfi\n"
                  "if [ \"$1\" = dump ] && [ \"$2\" = badging ]; then\n"
                  "  cat \"$(dirname \"$0\")/badging.txt\"\n  exit 0\nfi\nexit 2\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return tool;
  }
  void setBadging(const QByteArray& badging) const { app.write("tools/badging.txt", badging); }

  test_support::TempAppDir app;
  // The user's cache, where uploads keep their temporary copies.
  test_support::ScopedEnv cache{"XDG_CACHE_HOME", app.path().toUtf8() + "/cache"};
  // PATH holds only the folder of installTool's tool; none beside the test program.
  test_support::ScopedEnv path{"PATH", app.path().toUtf8() + "/tools"};
  bridge_test::ShownMessages shown;
  bridge_test::FakeRunner runner{bridge_test::kObsChannel};
  fake_service::FakeService service;
  std::unique_ptr<bridge_test::AppProviders> providers;
};

}  // namespace cloud_test
