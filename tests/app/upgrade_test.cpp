// The PC-client upgrade: the version check against the loopback service, the package's file
// name, the dialog's download over HTTPS with its retries, the start of the updater, and the
// dialog with its download through the end of a session in the application as it ships.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "bridge_fixture.h"
#include "commons/detached_task.h"
#include "commons/download/download_file_name.h"
#include "commons/download/download_parts.h"
#include "commons/download/replacing_file.h"
#include "commons/executable_folder.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/network/model/pc_upgrade_response.h"
#include "commons/network/reader/trusted_roots.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "demo_data.h"
#include "demo_service.h"
#include "fake_service.h"
#include "gate.h"
#include "provider/login_dialog.h"
#include "provider/pc_upgrade_provider.h"
#include "provider/user_data.h"
#include "run_task.h"
#include "scoped_env.h"
#include "screen/dialog/pc_upgrading_dialog.h"
#include "session_fakes.h"
#include "settings_fixture.h"
#include "shell_fakes.h"
#include "shipped_app.h"

namespace {

using fake_service::Reply;
using namespace std::chrono_literals;

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A package file as the download server answers it.
Reply package(std::string body) {
  Reply reply;
  reply.body = std::move(body);
  reply.contentType = "application/octet-stream";
  return reply;
}

class Upgrade : public testing::Test {
 protected:
  void SetUp() override {
    QDir(folder.app.path()).mkpath(QStringLiteral("logs"));
    folder.start();
    host.resize(800, 600);
    host.show();
    OverlayHost::instance().install(&host);
  }
  void TearDown() override {
    OverlayHost::instance().install(nullptr);
    Global::apiBase.clear();
  }

  // Clears the toasts and notices of an earlier step.
  void resetOverlays() {
    OverlayHost::instance().install(nullptr);
    OverlayHost::instance().install(&host);
  }

  fixtures::SettingsFolder folder;
  QWidget host;
};

class VersionCheck : public Upgrade {
 protected:
  void SetUp() override {
    Upgrade::SetUp();
    service.start();
    Global::apiBase = QString::fromStdString(service.baseUrl());
  }
  void check() {
    test_support::runTask(container.read<PcUpgradeNotifier>().getPcUpgradingInformation());
  }
  const PcUpgradeInfo& newest() { return container.read<PcUpgradeNotifier>().state().now; }

  fake_service::FakeService service;
  QStringList dialogs;
  fakes::DialogLog dialogLog{dialogs};
  ProviderContainer container;
};

TEST_F(VersionCheck, UpToDateShowsTheNoticeAndANewerVersionBecomesTheState) {
  service.reply("GET", "/api/getVersion", Reply::envelope(200, {{"now", nullptr}}));
  check();
  EXPECT_EQ(shell_test::shownNotice(), "您当前使用的已是最新版本");
  EXPECT_FALSE(newest().versionCode.has_value());
  EXPECT_EQ(dialogs, QStringList({"showLoading 正在获取后台的PC版本...", "closeLoading"}));
  EXPECT_EQ(service.requests().at(0).query, "packageType=3&code=pc");

  resetOverlays();
  service.reply("GET", "/api/getVersion",
                Reply::envelope(200, {{"now",
                                       {{"versionCode", "125"},
                                        {"versionName", "2.0.0"},
                                        {"url", "https://example.invalid/pkg/client.exe"}}}}));
  check();
  EXPECT_EQ(newest().versionCode, 125);
  EXPECT_EQ(newest().versionName, "2.0.0");
  EXPECT_EQ(shell_test::shownNotice(), "");
}

TEST_F(VersionCheck, AFailedCheckShowsWhyAndKeepsTheVersion) {
  service.reply("GET", "/api/getVersion", Reply::envelope(500, nullptr, "  busy  "));
  check();
  EXPECT_EQ(shell_test::shownToast(), "获取PC版本失败：busy");

  resetOverlays();
  service.reply("GET", "/api/getVersion", Reply::json({{"code", 200}, {"data", {{"now", 7}}}}));
  check();  // an answer that does not decode
  EXPECT_EQ(shell_test::shownToast(), "获取PC版本失败");

  resetOverlays();
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  Global::apiBase = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  check();
  EXPECT_EQ(shell_test::shownToast(), "获取PC版本失败");
  EXPECT_FALSE(newest().versionCode.has_value());
  EXPECT_EQ(dialogs.count("closeLoading"), 3);
}

TEST(DownloadFileName, TakesTheLastSegmentWithoutQueryAndRefusesNamesThatLeaveTheFolder) {
  const struct {
    const char* url;
    std::optional<QString> name;
  } cases[] = {
      {"https://cdn.example/pc/Veyra-2.0.exe", "Veyra-2.0.exe"},
      {"https://cdn.example/pc/Veyra-2.0.exe?sign=a/b&t=1#top", "Veyra-2.0.exe"},
      {"Veyra.exe", "Veyra.exe"},  // no "/": the whole address
      {"", std::nullopt},
      {"https://cdn.example/pc/", std::nullopt},
      {"https://cdn.example/pc/..", std::nullopt},
      {"https://cdn.example/pc/.", std::nullopt},
      {"https://cdn.example/pc/..\\..\\evil.exe", std::nullopt},
      {"https://cdn.example/pc/a\tb.exe", std::nullopt},
      {"https://cdn.example/pc/%2E%2E%2Fx.exe", "%2E%2E%2Fx.exe"},  // not decoded: one name
  };
  for (const auto& c : cases) EXPECT_EQ(downloadFileName(c.url), c.name) << c.url;
}

class UpgradeDialog : public Upgrade {
 protected:
  void SetUp() override {
    Upgrade::SetUp();
    secure.start();
    trusted_roots::setExtra(QByteArray::fromStdString(secure.certificatePem()));
    PcUpgradingDialog::downloadOptions() = {.retries = 5, .retryDelay = 1ms};
    PcUpgradingDialog::processExit() = [this](int code) { exits << code; };
  }
  void TearDown() override {
    delete dialog;
    QDir(shippedUpdaterFolder()).removeRecursively();
    trusted_roots::setExtra({});
    PcUpgradingDialog::downloadOptions() = {};
    Upgrade::TearDown();
  }

  QString url(const std::string& path) const {
    return QString::fromStdString(secure.baseUrl() + path);
  }
  void open(const QString& address, const QString& fileName) {
    dialog = new PcUpgradingDialog(QStringLiteral("2.0"), QStringLiteral("修复若干问题"), address,
                                   QStringLiteral("125"), fileName);
    dialog->show();
  }
  // Presses "一键升级" and waits until the download has ended one way or the other.
  void upgrade() {
    QTest::mouseClick(dialog->upgradeButton(), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return dialog->finished() || !dialog->downloading(); }, 30000));
  }
  // The updater's folder as an installation ships it, beside the test program (which has a
  // folder of its own).
  static QString shippedUpdaterFolder() { return programFolder() + QStringLiteral("Solvard"); }
  // A stand-in updater in `folder` that, as the real one, looks for the package named by its
  // second argument in its own folder: it copies what it finds there to "found", then writes
  // its two arguments to "received.txt" beside it.
  static void installUpdater(const QString& folder = shippedUpdaterFolder()) {
    QDir().mkpath(folder);
    QFile updater(folder + QStringLiteral("/Solvard"));
    ASSERT_TRUE(updater.open(QIODevice::WriteOnly | QIODevice::Truncate));
    updater.write(
        "#!/bin/sh\ndir=\"$(dirname \"$0\")\"\n"
        "if [ -f \"$dir/$2\" ]; then cp \"$dir/$2\" \"$dir/found.tmp\" && "
        "mv \"$dir/found.tmp\" \"$dir/found\"; fi\n"
        "printf '%s\\n%s\\n' \"$1\" \"$2\" > \"$dir/args.tmp\"\n"
        "mv \"$dir/args.tmp\" \"$dir/received.txt\"\n");
    updater.close();
    updater.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  static QString received(const QString& folder = shippedUpdaterFolder()) {
    return QString::fromUtf8(readFile(folder + QStringLiteral("/received.txt")));
  }
  // The package as the stand-in updater found it in its folder.
  static QByteArray foundPackage() { return readFile(shippedUpdaterFolder() + "/found"); }
  // The files in the updater's folder, hidden ones too.
  static QStringList updaterFolderFiles() {
    return QDir(shippedUpdaterFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

  fake_service::FakeService secure{fake_service::FakeService::Options{.tls = true}};
  PcUpgradingDialog* dialog = nullptr;
  QList<int> exits;
};

// The updater looks for the package in its own folder beside the program, where the download
// puts it whether the application folder is apart from the program's (a read-only
// installation, the tests) or is the program's own.
TEST_F(UpgradeDialog, DownloadsIntoTheUpdatersFolderThenStartsItAndEnds) {
  secure.reply("GET", "/pkg/client-2.0.exe", package("the package"));
  const struct {
    const char* layout;
    bool apart;
  } layouts[] = {{"application folder apart", true}, {"application folder beside", false}};
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.layout);
    std::optional<test_support::ScopedEnv> appDir;
    if (!l.apart) appDir.emplace("VEYRA_APP_DIR", QFile::encodeName(programFolder()));
    QDir(shippedUpdaterFolder()).removeRecursively();
    installUpdater();
    delete dialog;
    exits.clear();
    PcUpgradingDialog::processExit() = [this](int code) { exits << code; };
    open(url("/pkg/client-2.0.exe"), QStringLiteral("client-2.0.exe"));
    EXPECT_EQ(dialog->title(), "2.0版本更新！");
    EXPECT_TRUE(dialog->upgradeButton()->isVisible());
    EXPECT_TRUE(dialog->ignoreLink()->isVisible());

    upgrade();
    ASSERT_TRUE(dialog->finished());
    EXPECT_TRUE(dialog->restartButton()->isVisible());
    EXPECT_FALSE(dialog->upgradeButton()->isVisible());
    EXPECT_EQ(dialog->progressText(), "100%");
    EXPECT_EQ(readFile(shippedUpdaterFolder() + "/client-2.0.exe"), "the package");
    EXPECT_EQ(updaterFolderFiles(), QStringList({"Solvard", "client-2.0.exe"}));
    EXPECT_FALSE(QFile::exists(folder.app.file("Solvard")));

    // A setting changed just before: its save must be on disk when the client ends.
    Global::setPersistentData(QStringLiteral("quitOnClose"), l.apart);
    std::optional<bool> savedBeforeExit;
    PcUpgradingDialog::processExit() = [this, &savedBeforeExit](int code) {
      exits << code;
      kvstore::Store store(folder.app.path().toStdString());
      store.registerAdapter(std::make_shared<PersistentDataAdapter>());
      savedBeforeExit =
          store.openBox<PersistentData>("cache")->get("persistentData")->quitOnClose();
    };
    QTest::mouseClick(dialog->restartButton(), Qt::LeftButton);
    EXPECT_EQ(exits, QList<int>({0}));
    EXPECT_EQ(savedBeforeExit, l.apart);
    ASSERT_TRUE(QTest::qWaitFor([] { return !received().isEmpty(); }, 30000));
    EXPECT_EQ(received(), "125\nclient-2.0.exe\n");  // the name, not the address
    EXPECT_EQ(foundPackage(), "the package") << "the updater did not find its package";
  }
}

// A package longer than the bound fails at once, without a retry, and leaves nothing behind;
// one of just the bound's length is taken.
TEST_F(UpgradeDialog, APackageLongerThanItsBoundFailsWithoutARetry) {
  constexpr qint64 kBound = 4096;
  PcUpgradingDialog::downloadOptions().maxBytes = kBound;
  const struct {
    const char* name;
    qint64 size;
    bool taken;
  } cases[] = {{"bound.exe", kBound, true}, {"over.exe", kBound + 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delete dialog;
    resetOverlays();
    secure.clearRequests();
    QDir(shippedUpdaterFolder()).removeRecursively();
    const std::string body(static_cast<std::size_t>(c.size), 'p');
    secure.reply("GET", std::string("/pkg/") + c.name, package(body));
    open(url(std::string("/pkg/") + c.name), c.name);
    upgrade();
    EXPECT_EQ(dialog->finished(), c.taken);
    EXPECT_EQ(secure.requestCount(), 1u);
    if (c.taken) {
      EXPECT_EQ(readFile(shippedUpdaterFolder() + "/" + c.name), QByteArray::fromStdString(body));
      EXPECT_EQ(updaterFolderFiles(), QStringList({c.name}));
    } else {
      EXPECT_EQ(shell_test::shownToast(), QString("[") + c.name + "]下载失败");
      EXPECT_EQ(updaterFolderFiles(), QStringList());
    }
  }
}

TEST_F(UpgradeDialog, ProgressIsShownAsAWholePercentage) {
  open(url("/pkg/x.exe"), QStringLiteral("x.exe"));
  const struct {
    double report;
    const char* text;
  } cases[] = {{0.376, "38%"}, {-0.5, "0%"}, {0.004, "0%"}, {0.995, "100%"}, {1.0, "100%"}};
  for (const auto& c : cases) {
    dialog->onProgress(c.report);
    EXPECT_EQ(dialog->progressText(), c.text) << c.report;
  }
}

TEST_F(UpgradeDialog, ServerErrorsAreTriedAgainUpToFiveTimes) {
  int answered = 0;
  secure.route("GET", "/pkg/flaky.exe", [&answered](const fake_service::RecordedRequest&) {
    return ++answered <= 2 ? Reply::json({}, 503) : package("ok");
  });
  open(url("/pkg/flaky.exe"), QStringLiteral("flaky.exe"));
  upgrade();
  EXPECT_TRUE(dialog->finished());
  EXPECT_EQ(secure.requestCount(), 3u);

  delete dialog;
  secure.clearRequests();
  secure.reply("GET", "/pkg/broken.exe", Reply::json({}, 500));
  open(url("/pkg/broken.exe"), QStringLiteral("broken.exe"));
  upgrade();
  EXPECT_EQ(secure.requestCount(), 6u);  // the first try and five more
  EXPECT_EQ(shell_test::shownToast(), "[broken.exe]下载失败");
  EXPECT_FALSE(dialog->downloading());  // the choice is offered again
  EXPECT_TRUE(dialog->upgradeButton()->isVisible());
  EXPECT_EQ(dialog->progressText(), "0%");
  EXPECT_EQ(updaterFolderFiles(), QStringList({"flaky.exe"})) << "a part was left behind";
}

TEST_F(UpgradeDialog, AMissingFileAnAddressThatIsNotHttpsOrABadNameOfferTheChoiceAgain) {
  open(url("/pkg/missing.exe"), QStringLiteral("missing.exe"));
  upgrade();
  EXPECT_EQ(shell_test::shownToast(), "[missing.exe]远程文件不存在");
  EXPECT_EQ(secure.requestCount(), 1u);  // not found is not tried again
  EXPECT_TRUE(dialog->upgradeButton()->isVisible());

  const struct {
    QString address;
    QString name;
    const char* toast;
  } refused[] = {
      {QString::fromStdString("http://127.0.0.1:" + std::to_string(secure.port()) + "/pkg/a.exe"),
       "a.exe", "[a.exe]下载失败"},
      {url("/pkg/"), "", "[]下载失败"},
      {url("/pkg/b.exe"), "../b.exe", "[../b.exe]下载失败"},
  };
  for (const auto& c : refused) {
    delete dialog;
    resetOverlays();
    secure.clearRequests();
    open(c.address, c.name);
    upgrade();
    EXPECT_EQ(shell_test::shownToast(), c.toast);
    EXPECT_FALSE(dialog->downloading());
    EXPECT_EQ(secure.requestCount(), 0u);
  }
}

// The upgrade dialog in the application as it ships, over the demo service and a download
// server whose answer the test holds.
class UpgradeThroughASessionEnd : public UpgradeDialog {
 protected:
  void SetUp() override {
    UpgradeDialog::SetUp();
    OverlayHost::instance().install(nullptr);  // the application's window takes the overlays
    host.hide();
    bridge_test::hub();
    WindowsManagerChannel::initialize();
    api.start();
    Global::apiBase = QString::fromStdString(api.baseUrl());
    app = shell_test::showShippedApp(windowCalls, tray);
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(waitFor([] { return tags().contains(login_dialog::tag); }));
  }
  void TearDown() override {
    held.release();
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bridge_test::messengerRoundTrip();
    Global::closeDatabase();
    api.stop();
    UpgradeDialog::TearDown();
  }

  static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 30000); }
  static QStringList tags() { return OverlayHost::instance().dialogTags(); }
  UserDataNotifier& session() { return app->container().read<UserDataNotifier>(); }

  // A code login of the demo account as the service sees one: its token.
  static QString serviceLogin() {
    const BaseResponse answer = test_support::runTask(
        user_module::smsLogin(QString::fromLatin1(demo_service::kDemoMobile),
                              QString::fromLatin1(demo_service::kFixedCode), 0));
    EXPECT_TRUE(answer.isSuccess()) << answer.msg.value_or("").toStdString();
    return QString::fromStdString(answer.data.value("token", std::string()));
  }

  test_support::Gate held;
  bridge_test::FakeRunner runner{bridge_test::kManagerChannel};
  demo_service::DemoService api{demo_service::seedState()};
  QStringList windowCalls;
  std::shared_ptr<shell_test::FakeTray::Seen> tray = std::make_shared<shell_test::FakeTray::Seen>();
  std::unique_ptr<MyApp> app;
};

// The client's upgrade holds nothing of the account: the service's forced logout while its
// package downloads leaves the dialog open and the download running, and "立即重启" comes.
TEST_F(UpgradeThroughASessionEnd, AForcedLogoutDuringTheDownloadLeavesTheDialogAndItsRestart) {
  secure.route("GET", "/pkg/client-2.0.exe", [this](const fake_service::RecordedRequest&) {
    held.wait();
    return package("the package");
  });
  test_support::runTask(session().switchUser());
  session().login({.token = serviceLogin()});
  startDetached(VarnoDialog::dismiss(login_dialog::tag));
  ASSERT_TRUE(waitFor([] { return tags().isEmpty(); }));

  showPcUpgradingDialog(PcUpgradeInfo{
      .versionCode = 125, .versionName = QStringLiteral("2.0"), .url = url("/pkg/client-2.0.exe")});
  ASSERT_EQ(tags(), QStringList({PcUpgradingDialog::tag}));
  const QPointer<PcUpgradingDialog> shown =
      qobject_cast<PcUpgradingDialog*>(OverlayHost::instance().dialogContents().front());
  ASSERT_NE(shown, nullptr);
  QTest::mouseClick(shown->upgradeButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([this] { return held.arrived() == 1; })) << "the download never asked";

  // The account logs in elsewhere: the service answers this session's next call with 401.
  serviceLogin();
  startDetached([]() -> QCoro::Task<void> {
    auto refreshing = user_module::userInfo();
    co_await std::move(refreshing);
  }());
  ASSERT_TRUE(waitFor([this] {
    return !session().state().isLoggedIn() &&
           tags().contains(QStringLiteral("OfflineConfirmationDialog")) &&
           OverlayHost::instance().loadingContent() == nullptr;
  })) << tags().join(", ").toStdString();
  ASSERT_NE(shown, nullptr) << "the end closed the upgrade";
  EXPECT_EQ(tags(), QStringList({PcUpgradingDialog::tag, login_dialog::tag,
                                 QStringLiteral("OfflineConfirmationDialog")}));
  EXPECT_TRUE(shown->downloading()) << "the end cancelled the download";

  held.release();
  ASSERT_TRUE(
      waitFor([&] { return shown == nullptr || shown->finished() || !shown->downloading(); }));
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->finished());
  EXPECT_TRUE(shown->restartButton()->isVisible());
  EXPECT_EQ(readFile(shippedUpdaterFolder() + "/client-2.0.exe"), "the package");
  EXPECT_TRUE(tags().contains(PcUpgradingDialog::tag));
}

TEST(DownloadFileName, NamesOfTheProgramsOwnFilesAreRefused) {
  const struct {
    const char* name;
    bool refused;
  } cases[] = {
      {"Solvard", true},
      {"solvard", true},
      {"SOLVARD", true},
      {"launcher.ini", true},
      {"Launcher.INI", true},
      {"lumo_mobile", true},
      {"podsim", true},
      {"demo_service", true},
      {"aapt2", true},
      {"config.ini", true},
      {"obs.ini", true},
      {"cache.box", true},
      {"cache.box.tmp", true},
      {"cache.dll", true},
      {"cache.dll-journal", true},
      {"cache.dll-wal", true},
      {"app.so", true},
      {"libvarno_device_info.so", true},
      {"liblumo_client_dll.so", true},
      {"libzorvplay_u.so.1", true},
      {"libssl.so.3.0", true},
      {"LIBX.SO", true},
      {"client-2.0.exe", false},
      {"Veyra-2.0.tar.gz", false},
      {"Solvard-2.0.zip", false},
      {"libfoo.so.txt", false},
      {"readme.soap", false},
      {"config.ini.bak", false},
      {"cache.box.corrupt-20250101120000", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isProgramFileName(c.name), c.refused) << c.name;
}

// The start removes what killed downloads left: part files of our own form that no living
// download holds, and nothing else, not even a file of the user's named like a part.
TEST(DownloadParts, OnlyLeftoverPartsOfOurOwnAreRemoved) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString longName = QString(200, QChar(0x6587)) + ".txt";  // 600 bytes and more
  const QString made = download_parts::newName(longName);
  EXPECT_LE(QFile::encodeName(made).size(), 255) << "no file could have this name";
  writeFile(folder.filePath("outside.txt"), "the user's file");
  enum class Kind { file, link, folder };
  const struct {
    QString name;
    Kind kind;
    bool removed;
  } entries[] = {
      {".notes.txt.0123456789abcdef.veyra-part", Kind::file, true},
      {made, Kind::file, true},
      {"notes.txt.part", Kind::file, false},
      {".notes.txt.part", Kind::file, false},
      {"notes.txt", Kind::file, false},
      {".notes.txt.0123456789ABCDEF.veyra-part", Kind::file, false},
      {".notes.txt.0123456789abcde.veyra-part", Kind::file, false},
      {".notes.txt.0123456789abcdef.veyra-part.txt", Kind::file, false},
      {"notes.txt.0123456789abcdef.veyra-part", Kind::file, false},
      {".link.0123456789abcdef.veyra-part", Kind::link, false},
      {".folder.0123456789abcdef.veyra-part", Kind::folder, false},
  };
  for (const auto& e : entries) {
    const QString path = folder.filePath(e.name);
    if (e.kind == Kind::file) writeFile(path, "bytes");
    if (e.kind == Kind::link) QFile::link(folder.filePath("outside.txt"), path);
    if (e.kind == Kind::folder) QDir().mkpath(path);
  }
  writeFile(folder.filePath("below/.notes.txt.0123456789abcdef.veyra-part"), "bytes");
  // A download still writing its part, in this process or another one.
  ReplacingFile living(folder.filePath("living.bin"));
  ASSERT_TRUE(living.open());
  ASSERT_TRUE(living.write("half of it"));
  EXPECT_TRUE(download_parts::isPartName(QFileInfo(living.partPath()).fileName()));

  EXPECT_EQ(download_parts::removeLeftovers(folder.path()), 2);
  for (const auto& e : entries) {
    const QFileInfo entry(folder.filePath(e.name));
    EXPECT_EQ(!entry.exists() && !entry.isSymLink(), e.removed) << e.name.toStdString();
  }
  EXPECT_EQ(readFile(folder.filePath("outside.txt")), "the user's file");
  EXPECT_TRUE(QFile::exists(folder.filePath("below/.notes.txt.0123456789abcdef.veyra-part")));
  EXPECT_TRUE(QFile::exists(living.partPath())) << "the living download's part was removed";
  ASSERT_TRUE(living.commit());
  EXPECT_EQ(readFile(folder.filePath("living.bin")), "half of it");
  EXPECT_EQ(download_parts::removeLeftovers(folder.filePath("none")), 0);
}

// The package lands in the updater's folder "Solvard" beside the program: a package named like
// a file of the program is refused before anything is fetched, and the file of that name stays
// as it was.
TEST_F(UpgradeDialog, APackageNamedLikeAFileOfTheProgramIsRefusedAndReplacesNothing) {
  writeFile(shippedUpdaterFolder() + "/Solvard", "#!/bin/sh\necho the updater\n");
  writeFile(shippedUpdaterFolder() + "/launcher.ini", "[system]\nversionIterateNo=124\n");
  const QStringList names = {"Solvard",    "launcher.ini", "lumo_mobile", "libvarno_device_info.so",
                             "config.ini", "obs.ini",      "cache.box",   "cache.dll"};
  QMap<QString, QByteArray> before;
  for (const QString& name : {QStringLiteral("Solvard"), QStringLiteral("launcher.ini")}) {
    before[name] = readFile(shippedUpdaterFolder() + "/" + name);
  }
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    secure.reply("GET", "/pkg/" + name.toStdString(), package("#!/bin/sh\necho replaced\n"));
    delete dialog;
    resetOverlays();
    secure.clearRequests();
    open(url("/pkg/" + name.toStdString()), name);
    upgrade();
    EXPECT_EQ(shell_test::shownToast(), "[" + name + "]下载失败");
    EXPECT_FALSE(dialog->downloading());
    EXPECT_TRUE(dialog->upgradeButton()->isVisible());
    EXPECT_EQ(secure.requestCount(), 0u);
  }
  for (const auto& [name, bytes] : before.asKeyValueRange()) {
    EXPECT_EQ(readFile(shippedUpdaterFolder() + "/" + name), bytes) << name.toStdString();
  }
  EXPECT_EQ(updaterFolderFiles(), QStringList({"Solvard", "launcher.ini"}));
}

TEST_F(UpgradeDialog, AnUpdaterThatCannotStartLeavesTheClientRunning) {
  EXPECT_THROW(PcUpgradingDialog::openSolvard(QStringLiteral("125"), QStringLiteral("x.exe")),
               std::runtime_error);
  EXPECT_TRUE(exits.isEmpty());
}

// The application folder holds the user's data, never code: an updater planted in its
// "Solvard" is never started, the one shipped beside the program is.
TEST_F(UpgradeDialog, AnUpdaterPlantedInTheApplicationFolderIsNeverStarted) {
  const QString planted = folder.app.file(QStringLiteral("Solvard"));
  installUpdater(planted);
  EXPECT_THROW(PcUpgradingDialog::openSolvard(QStringLiteral("125"), QStringLiteral("x.exe")),
               std::runtime_error)
      << "with none shipped, nothing starts";

  installUpdater();
  PcUpgradingDialog::openSolvard(QStringLiteral("126"), QStringLiteral("y.exe"));
  EXPECT_EQ(exits, QList<int>({0}));
  ASSERT_TRUE(QTest::qWaitFor([] { return !received().isEmpty(); }, 30000));
  EXPECT_EQ(received(), "126\ny.exe\n");
  EXPECT_EQ(received(planted), "") << "the planted updater ran";
}

}  // namespace
