// Reading "config.ini" and "Solvard/launcher.ini" from the application folder.
#include <gtest/gtest.h>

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

TEST_F(GlobalConfig, MissingConfigKeepsEarlierValues) {
  Global::channel = "kept";
  Global::platform = "kept-too";
  EXPECT_EQ(Global::readChannel(), "kept");
  EXPECT_EQ(Global::platform, "kept-too");
}

TEST_F(GlobalConfig, LauncherBuildNumber) {
  const std::pair<const char*, int> cases[] = {
      {"[system]\nversionIterateNo=52401\n", 52401},
      {"[system]\n", 0},
      {"[system]\nversionIterateNo=52x\n", 0},
      {"[system]\nversionIterateNo=\n", 0},
  };
  for (const auto& [ini, expected] : cases) {
    Global::versionIterateNo = 7;
    dir.write("Solvard/launcher.ini", ini);
    EXPECT_EQ(Global::readLauncher(), expected) << ini;
    EXPECT_EQ(Global::versionIterateNo, expected) << ini;
  }
}

TEST_F(GlobalConfig, MissingLauncherKeepsTheBuildNumber) {
  Global::versionIterateNo = 12;
  EXPECT_EQ(Global::readLauncher(), 12);
}

}  // namespace
