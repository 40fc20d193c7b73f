// Reading "config.ini" from the application folder and "launcher.ini" from the updater's folder
// "Solvard" beside the program, where the updater writes it.
#include <gtest/gtest.h>

#include <QDir>
#include <stdexcept>

#include "commons/executable_folder.h"
#include "commons/global.h"
#include "temp_app_dir.h"

namespace {

class GlobalConfig : public testing::Test {
 protected:
  void SetUp() override {
    Global::channel = "pc";
    Global::platform = "windows";
    Global::apiBase.clear();
    Global::fileHost.clear();
    Global::versionIterateNo = 0;
    QDir(updaterFolder()).removeRecursively();
  }
  void TearDown() override { QDir(updaterFolder()).removeRecursively(); }

  // The updater's folder beside this test program, which has a folder of its own.
  static QString updaterFolder() { return programFolder() + "Solvard"; }
  static void writeLauncher(const QByteArray& ini) {
    QDir().mkpath(updaterFolder());
    QFile file(updaterFolder() + "/launcher.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(ini), ini.size());
  }

  test_support::TempAppDir dir;
};

struct ChannelCase {
  const char* name;
  const char* ini;  // nullptr: no file
  const char* channel;
  const char* platform;
  const char* apiBase;
  const char* fileHost;
};

TEST_F(GlobalConfig, ChannelPlatformApiBaseAndFileHost) {
  const ChannelCase cases[] = {
      {"no file keeps the start values", nullptr, "pc", "windows", "", ""},
      {"only channel", "[Common]\nchannel=xyz\n", "xyz", "windows", "", ""},
      {"no Common section", "[Other]\nchannel=xyz\n", "pc", "windows", "", ""},
      {"all keys",
       "[Common]\nchannel=abc\nplatform=linux\napiBase=https://h.example\n"
       "fileHost=http://files.example/\n",
       "abc", "linux", "https://h.example", "http://files.example/"},
  };
  for (const auto& c : cases) {
    SetUp();
    QFile::remove(dir.file("config.ini"));
    if (c.ini) dir.write("config.ini", c.ini);
    EXPECT_EQ(Global::readChannel(), c.channel) << c.name;
    EXPECT_EQ(Global::channel, c.channel) << c.name;
    EXPECT_EQ(Global::platform, c.platform) << c.name;
    EXPECT_EQ(Global::apiBase, c.apiBase) << c.name;
    EXPECT_EQ(Global::fileHost, c.fileHost) << c.name;
  }
}

// The login sends the password in the query: plain http goes only to this machine. A refused
// address ends the reading with an error that names it, and nothing of the file is taken.
TEST_F(GlobalConfig, PlainHttpApiBaseIsRefusedUnlessItIsThisMachine) {
  const struct {
    const char* apiBase;
    bool accepted;
  } cases[] = {
      {"", true},
      {"https://api.example.com", true},
      {"https://203.0.113.9:8443", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.45.6.7", true},
      {"http://localhost:3000", true},
      {"HTTP://LOCALHOST", true},
      {"http://[::1]:8080", true},
      {"http://api.example.com", false},
      {"HTTP://API.EXAMPLE.COM", false},
      {"http://203.0.113.9:8080", false},
      {"http://10.0.0.1", false},
      {"http://0.0.0.0:8080", false},
      {"http://[::2]", false},
      {"http://localhost.example.com", false},
      {"http://127.0.0.1.example.com", false},
      {"http://127.0.0.1@example.com", false},  // the host is example.com
      {"http://", false},
  };
  for (const auto& c : cases) {
    SetUp();
    dir.write("config.ini",
              QByteArray("[Common]\nchannel=abc\napiBase=") + c.apiBase + "\nfileHost=f\n");
    if (c.accepted) {
      EXPECT_EQ(Global::readChannel(), "abc") << c.apiBase;
      EXPECT_EQ(Global::apiBase, c.apiBase);
      continue;
    }
    try {
      Global::readChannel();
      ADD_FAILURE() << c.apiBase << " was accepted";
    } catch (const std::runtime_error& refused) {
      const QString reason = QString::fromUtf8(refused.what());
      EXPECT_TRUE(reason.contains(QString("apiBase ") + c.apiBase + " ")) << reason.toStdString();
      EXPECT_TRUE(reason.contains("plain http")) << reason.toStdString();
    }
    EXPECT_EQ(Global::apiBase, "") << c.apiBase;
    EXPECT_EQ(Global::channel, "pc") << c.apiBase;
    EXPECT_EQ(Global::fileHost, "") << c.apiBase;
  }
}

TEST_F(GlobalConfig, MissingConfigKeepsEarlierValues) {
  Global::channel = "kept";
  Global::platform = "kept-too";
  EXPECT_EQ(Global::readChannel(), "kept");
  EXPECT_EQ(Global::platform, "kept-too");
}

// The application folder is apart from the program's here, as in a read-only installation: a
// "Solvard/launcher.ini" in it is not the updater's and is never read.
TEST_F(GlobalConfig, LauncherBuildNumber) {
  dir.write("Solvard/launcher.ini", "[system]\nversionIterateNo=111\n");
  const std::pair<const char*, int> cases[] = {
      {"[system]\nversionIterateNo=52401\n", 52401},
      {"[system]\n", 0},
      {"[system]\nversionIterateNo=52x\n", 0},
      {"[system]\nversionIterateNo=\n", 0},
  };
  for (const auto& [ini, expected] : cases) {
    Global::versionIterateNo = 7;
    writeLauncher(ini);
    EXPECT_EQ(Global::readLauncher(), expected) << ini;
    EXPECT_EQ(Global::versionIterateNo, expected) << ini;
  }
}

TEST_F(GlobalConfig, MissingLauncherKeepsTheBuildNumber) {
  dir.write("Solvard/launcher.ini", "[system]\nversionIterateNo=111\n");
  Global::versionIterateNo = 12;
  EXPECT_EQ(Global::readLauncher(), 12);
}

}  // namespace
