/*
 * Runs the device page against recorders in place of real dialogs, login window and session
 * services, with overlays on a fake clock. Builders registered by tag write what they were asked
 * to show into `opened`, with the argument turned into text by `describe`. Logging in, answering a
 * dialog and collecting messages all depend on the clock and the event loop being moved by hand,
 * so these helpers turn both until the work has ended or a limit is reached.
 */
#include "device_screen_fixture.h"

#include <QLabel>
#include <memory>

#include "commons/detached_task.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/varno_dialog.h"
#include "provider/device_dialog_args.h"
#include "provider/login_dialog.h"
#include "session_fakes.h"

namespace device_screen_test {

QString describe(const std::any& args) {
  if (!args.has_value()) return "-";
  // The pointer form of any_cast matches the exact stored type and gives null otherwise, so the
  // order of these checks does not matter. A long or a const char* falls through to "?", while an
  // empty argument gives "-".
  if (const auto* page = std::any_cast<int>(&args)) return QString::number(*page);
  if (const auto* text = std::any_cast<QString>(&args)) return *text;
  if (const auto* shared = std::any_cast<std::shared_ptr<QString>>(&args)) {
    return *shared ? **shared : QString("?");
  }
  if (const auto* device = std::any_cast<Device>(&args)) return "device " + device->id.value_or("");
  if (const auto* brand = std::any_cast<DeviceBrandDialogArgs>(&args)) {
    QStringList ids(brand->cloudIds.begin(), brand->cloudIds.end());
    // Cloud ids a and b become "brands a,b"; no ids leave "brands " with its trailing space.
    return "brands " + ids.join(",");
  }
  if (const auto* json = std::any_cast<Json>(&args)) return QString::fromStdString(json->dump());
  if (const auto* consent = std::any_cast<DeviceOperationConfirmationArgs>(&args)) {
    return QString("consent %1 %2").arg(consent->authType).arg(consent->device.id.value_or(""));
  }
  return "?";
}

void DeviceScreens::SetUp() {
  DeviceStates::SetUp();
  // Toasts and notices are shown, and so seen by `messages`, only over a visible host.
  overlayHost.resize(1000, 700);
  overlayHost.show();
  folder.openWith({});
  providers.container.overrideWith<UserSessionServices>([this](ProviderContainer&) {
    return std::make_unique<fakes::SessionServicesLog>(sessionCalls);
  });
  // The builder captures this fixture, so TearDown replaces it with an empty one before the
  // fixture goes.
  login_dialog::setBuilder([this] {
    logins << "login";
    return new QLabel("login");
  });
}

void DeviceScreens::TearDown() {
  // The overlays' timers run on `clock`, which goes before the base fixture's host: the overlays
  // go first.
  OverlayHost::instance().install(nullptr);
  overlayHost.hide();
  qDeleteAll(overlayHost.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  login_dialog::setBuilder({});
  DeviceStates::TearDown();
}

void DeviceScreens::recordDialogs(const QStringList& tags) {
  auto& builders = providers.container.read<DeviceDialogBuilders>();
  for (const QString& tag : tags) {
    // The tag is captured by value because the builder runs long after this loop has ended.
    builders.add(tag, [this, tag](const std::any& args) {
      opened << tag + " " + describe(args);
      return new QLabel(tag);
    });
  }
}

void DeviceScreens::logIn() {
  UserInfoData user;
  user.id = "u1";
  user.mobile = "13800000000";
  const auto shownPages = [this] { return sessionCalls.count("showDevicePage done"); };
  // Counting the earlier entries lets a second login in one test wait for its own step instead of
  // matching the first one's.
  const qsizetype before = shownPages();
  providers.container.read<UserDataNotifier>().login({.token = "token", .data = user});
  // The login's own step ends, and the screens' rebuilds queued meanwhile run.
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownPages() > before; }, 30000));
  test_support::postedEventsHandled();
}

void DeviceScreens::run(int ms) {
  // Whole steps of 50 ms: 120 moves the clock by 150. Timers fall due first, then their events
  // run.
  for (int step = 0; step < ms; step += 50) {
    clock.advance(std::chrono::milliseconds(50));
    QCoreApplication::processEvents();
  }
}

QStringList DeviceScreens::shown() {
  run(3000);
  return messages.drain();
}

QStringList DeviceScreens::openDialogs() const { return OverlayHost::instance().dialogTags(); }

namespace {

QCoro::Task<void> dismissed(QString tag, QVariant result, std::shared_ptr<bool> done) {
  co_await VarnoDialog::dismiss(tag, result);
  *done = true;
}

}  // namespace

void DeviceScreens::answer(const QString& tag, const QVariant& result) {
  // The dialog fades away on the hand-driven clock: it runs until the dismissal is over.
  auto done = std::make_shared<bool>(false);
  startDetached(dismissed(tag, result, done));
  // At most 100 rounds of 50 ms, so 5 s of clock time; the shared flag outlives this call if the
  // dismissal is still running then.
  for (int step = 0; step < 100 && !*done; ++step) run(50);
}

}  // namespace device_screen_test
