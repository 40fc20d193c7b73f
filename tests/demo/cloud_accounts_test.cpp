// The cloud disk across accounts: the session and cloud-disk states as the application installs
// them, the cloud page offscreen in the home frame's page area, against the demo service with two
// accounts that each have files of their own. One account lists its files; its session ends
// (logout, forced logout, or the switch to the other account); the other account logs in and
// opens the page: it sees its own files and figures, never the first account's, without a refresh.
// The runner is a fake that records the manager channel's calls: this program hosts no runner.
#include <gtest/gtest.h>

#include <QDir>
#include <QStackedWidget>
#include <functional>
#include <memory>
#include <set>

#include "bridge_fixture.h"
#include "commons/global.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/network/request/utils/user_module.h"
#include "demo_data.h"
#include "demo_service.h"
#include "provider/cloud_disk_install.h"
#include "provider/device_cloud.h"
#include "provider/home_page.h"
#include "provider/login_dialog.h"
#include "provider/neighbour_defaults.h"
#include "provider/user_data.h"
#include "run_task.h"
#include "screen/cloud/cloud_file_list.h"
#include "screen/cloud/cloud_screen.h"
#include "screen/home_pages.h"
#include "screen/user/account/account_flow.h"
#include "settings_fixture.h"

namespace {

using demo_service::DemoService;
using demo_service::Json;
using test_support::runTask;

// Each account's files, and its disk figures as the page writes them (the demo's quota is
// 10 GiB; the used space is the sum of the files' sizes in KiB).
struct AccountDisk {
  const char* mobile;
  QStringList names;
  long long storageKiB;  // of each file
  QString figures;
};

const AccountDisk kFirst{
    demo_service::kDemoMobile, {"甲的报表.pdf", "甲的游戏.apk"}, 1048576, "2.00GB/ 10.00GB"};
const AccountDisk kSecond{demo_service::kSecondMobile, {"乙的笔记.txt"}, 524288, "0.50GB/ 10.00GB"};

Json filesOf(const AccountDisk& account, int firstId) {
  Json files = Json::array();
  for (const QString& name : account.names) {
    files.push_back(Json{{"id", std::to_string(firstId++)},
                         {"appName", name.toStdString()},
                         {"fileUrl", "http://files.example/" + std::to_string(firstId)},
                         {"fileMd5", std::string(32, 'a')},
                         {"storage", account.storageKiB},
                         {"status", 1},
                         {"fileType", name.endsWith(".apk") ? 1 : 2}});
  }
  return files;
}

demo_service::State twoAccountsWithFiles() {
  demo_service::State state = demo_service::seedState();
  state.cloudFiles[kFirst.mobile] = filesOf(kFirst, 71001);
  state.cloudFiles[kSecond.mobile] = filesOf(kSecond, 72001);
  return state;
}

class CloudAcrossAccounts : public testing::Test {
 protected:
  void SetUp() override {
    folder.openWith({});
    QDir(folder.app.path()).mkpath(QStringLiteral("logs"));
    bridge_test::hub();
    WindowsManagerChannel::initialize();
    service.start();
    Global::apiBase = QString::fromStdString(service.baseUrl());
    installNeighbourDefaults(providers.container);
    installCloudDisk(providers.container);
    login_dialog::setBuilder([] { return nullptr; });
    // The home frame's page area: the cloud page is made when it is first shown, as there.
    pages.resize(1300, 800);
    for (int index = 0; index < 5; ++index) {
      pages.addWidget(index == 2 ? static_cast<QWidget*>(new HomePageSlot(2, providers.container))
                                 : new QWidget());
    }
    pages.show();
    home().pageController().attach(&pages);
  }
  void TearDown() override {
    home().pageController().detach(&pages);
    while (pages.count() > 0) delete pages.widget(0);  // the page goes before the states
    login_dialog::setBuilder({});
    bridge_test::messengerRoundTrip();
    Global::closeDatabase();
    Global::apiBase.clear();
    service.stop();
  }

 public:
  UserDataNotifier& session() { return providers.container.read<UserDataNotifier>(); }

 protected:
  DeviceCloudNotifier& cloud() { return providers.container.read<DeviceCloudNotifier>(); }
  HomePageNotifier& home() { return providers.container.read<HomePageNotifier>(); }

  // Logs the account in as every login path does: the session cleared first, then the token
  // that the service's code login gave, then the user record the service answers.
  void logIn(const AccountDisk& account) {
    const BaseResponse answer = runTask(user_module::smsLogin(
        QString::fromLatin1(account.mobile), QString::fromLatin1(demo_service::kFixedCode), 0));
    ASSERT_TRUE(answer.isSuccess()) << answer.msg.value_or("").toStdString();
    fixtures::wait(session().switchUser());
    session().login({.token = QString::fromStdString(answer.data["token"].get<std::string>())});
    fixtures::wait(
        account_flow::loadUserRecord(&providers.container, QString::fromLatin1(account.mobile)));
    ASSERT_TRUE(session().state().isLoggedIn());
  }

  // Opens the cloud page as the left bar does; returns it once it is shown.
  CloudScreen* openCloudPage() {
    fixtures::wait(home().switchActivePage(QStringLiteral("cloud")));
    auto* slot = static_cast<HomePageSlot*>(pages.widget(2));
    return slot->isVisible() ? qobject_cast<CloudScreen*>(slot->page()) : nullptr;
  }

  static QStringList cardNames(CloudScreen* page) {
    QStringList names;
    for (CloudFileItem* card : page->findChild<CloudFileList*>()->cards()) {
      names << card->file().appName.value_or(QString());
    }
    return names;
  }

  fixtures::SettingsFolder folder;
  bridge_test::FakeRunner runner{bridge_test::kManagerChannel};
  DemoService service{twoAccountsWithFiles()};
  bridge_test::AppProviders providers;
  QStackedWidget pages;
};

TEST_F(CloudAcrossAccounts, EveryWayOutLeavesTheNextAccountNoneOfTheFirstAccountsFiles) {
  struct Way {
    const char* name;
    std::function<void(CloudAcrossAccounts&)> leave;
  };
  const Way ways[] = {
      {"logout", [](CloudAcrossAccounts& t) { t.session().logoutAndClean(); }},
      {"forced logout", [](CloudAcrossAccounts& t) { fixtures::wait(Global::forceLogout()); }},
      // Switching account clears the session as the next login's first step.
      {"switching account", [](CloudAcrossAccounts&) {}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    logIn(kFirst);
    CloudScreen* page = openCloudPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(bridge_test::eventually([&] {
      return cardNames(page) == kFirst.names && page->diskText() == kFirst.figures;
    })) << cardNames(page).join(',').toStdString()
        << " " << page->diskText().toStdString();
    cloud().selectFiles({page->findChild<CloudFileList*>()->cards().front()->file()}, true);

    // Everything the cloud-disk state publishes once the session has ended, as the page would
    // draw it. The page asks for its list more than once, so an answer of the first account may
    // still land before the end; that one is the first account's to see.
    bool ended = false;
    const Subscription endWatch = onSessionEnd(session(), [&] { ended = true; });
    std::set<QString> namesSeen;
    std::set<double> usedSeen;
    const Subscription watching = cloud().listen([&](const DeviceCloudState& state) {
      if (!ended) return;
      for (const UserFileData& file : state.userCloudFiles) {
        namesSeen.insert(file.appName.value_or(QString()));
      }
      usedSeen.insert(state.useDisk);
    });
    cloud().getUserCloudFiles();  // a listing still on its way when the session ends
    way.leave(*this);
    logIn(kSecond);
    page = openCloudPage();
    ASSERT_NE(page, nullptr);
    const QStringList shownAtOnce = cardNames(page);
    const QString figuresAtOnce = page->diskText();

    // The page loads the second account's files by itself: no refresh is pressed.
    EXPECT_TRUE(bridge_test::eventually([&] {
      return cardNames(page) == kSecond.names && page->diskText() == kSecond.figures;
    })) << cardNames(page).join(',').toStdString()
        << " " << page->diskText().toStdString();
    for (const QString& name : kFirst.names) {
      EXPECT_FALSE(shownAtOnce.contains(name)) << name.toStdString() << " shown on opening";
      EXPECT_FALSE(namesSeen.contains(name)) << name.toStdString() << " published after the end";
    }
    EXPECT_NE(figuresAtOnce, kFirst.figures);
    EXPECT_FALSE(usedSeen.contains(double(kFirst.storageKiB * kFirst.names.size())))
        << "the first account's disk figure was published after the end";
    EXPECT_TRUE(cloud().state().selectedFiles.empty());
  }
}

}  // namespace
