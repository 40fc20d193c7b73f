// The cloud-disk state: selection by id, the file-type filter, the size texts, and loading the
// file list and the disk usage from a loopback fake service.
#include <condition_variable>
#include <memory>
#include <mutex>

#include "cloud_fixture.h"
#include "commons/utils/overlay/overlay_host.h"
#include "provider/app_session_services.h"

namespace cloud_test {
namespace {

// Passing std::nullopt leaves fileType unset, which stands for a record whose type the service did
// not send.
UserFileData fileOf(const char* id, std::optional<std::int64_t> fileType = 2) {
  UserFileData file;
  file.id = QString::fromLatin1(id);
  file.appName = QString::fromLatin1(id) + ".bin";
  if (fileType) file.fileType = JsonNumber(*fileType);
  return file;
}

QStringList idsOf(const std::vector<UserFileData>& files) {
  QStringList ids;
  // A record without an id shows up as "-" instead of vanishing from the comparison.
  for (const auto& file : files) ids << file.id.value_or("-");
  return ids;
}

Json listed(const char* id, int fileType) {
  return {
      {"id", id}, {"appName", std::string(id) + ".apk"}, {"fileType", fileType}, {"storage", 10}};
}

using CloudState = CloudTest;

TEST_F(CloudState, SelectionCountsFilesByIdAndPublishesOnlyWhenItsLengthChanges) {
  DeviceCloudNotifier& notifier = cloud();
  // Counts the notifier's publications from here on; the numbers below are running totals.
  Publications published(notifier);

  notifier.selectFiles({fileOf("a"), fileOf("b")}, true);
  EXPECT_EQ(published.count, 1);
  EXPECT_EQ(idsOf(notifier.state().selectedFiles), (QStringList{"a", "b"}));

  // Shares the id of a selected file but differs in type and name, to show that the id alone
  // decides whether a file is already selected.
  UserFileData sameIdOtherRecord = fileOf("a", 1);
  sameIdOtherRecord.appName = "other";
  const struct {
    const char* name;
    std::vector<UserFileData> files;
    bool select;
  } silent[] = {
      {"already selected, other record", {sameIdOtherRecord}, true},
      {"deselecting a file not selected", {fileOf("z")}, false},
      {"empty list, select", {}, true},
      {"empty list, deselect", {}, false},
  };
  for (const auto& c : silent) {
    SCOPED_TRACE(c.name);
    notifier.selectFiles(c.files, c.select);
    EXPECT_EQ(published.count, 1);
  }
  notifier.deleteSelectedSomeFile({"z"});
  EXPECT_EQ(published.count, 1);

  // "b" is already selected and keeps its place, and "c" is appended. The length grows from 2 to
  // 3, so this is published once.
  notifier.selectFiles({fileOf("c"), fileOf("b")}, true);
  EXPECT_EQ(idsOf(notifier.state().selectedFiles), (QStringList{"a", "b", "c"}));
  notifier.selectFiles({fileOf("b")}, false);
  EXPECT_EQ(idsOf(notifier.state().selectedFiles), (QStringList{"a", "c"}));
  notifier.deleteSelectedSomeFile({"a", "q"});
  EXPECT_EQ(idsOf(notifier.state().selectedFiles), QStringList{"c"});
  EXPECT_EQ(notifier.state().selectedFileIds(), std::vector<QString>{"c"});
  // One publication from the first selection, then one each for adding "c", deselecting "b" and
  // deleting "a". The unknown "q" adds none.
  EXPECT_EQ(published.count, 4);

  notifier.clearSelected();
  notifier.clearSelected();  // always published
  EXPECT_EQ(published.count, 6);
  EXPECT_TRUE(notifier.state().selectedFiles.empty());
}

// The end of a session (as the application installs it) forgets the account's cloud disk, the
// filter aside: its list, selection and figures, and the answers of its loads still on their way;
// the next screen shown asks for the list again, once.
TEST_F(CloudState, ASessionsEndForgetsItsCloudDiskAndTheAnswersStillOnTheirWay) {
  DeviceCloudNotifier& notifier = cloud();
  // Fills the figures, list, selection and filter first, so that each of them has something to
  // lose when the session ends.
  reply("GET", "/api/cloudDisk/sumStorage", 200, {{"storage", 5}, {"storageTotal", 9}});
  test_support::runTask(notifier.updateCloudDisk());
  notifier.updateCloudFiles({fileOf("a"), fileOf("b")});
  notifier.selectFiles({fileOf("a")}, true);
  notifier.setFileTypeFilter(2);
  // The account's list, asked for before its session ends and answered after.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  // Shared with the route's handler, which keeps its own reference for as long as the route
  // exists.
  auto gate = std::make_shared<Gate>();
  service.route("GET", "/api/cloudDisk/userFile/page", [gate](const auto&) {
    std::unique_lock lock(gate->mutex);
    // The condition guards against spurious wake-ups and lets later requests pass at once, since
    // the gate stays open.
    gate->opened.wait(lock, [&] { return gate->open; });
    auto answer = fake_service::Reply::envelope(200, Json::array({listed("old", 1)}));
    answer.headers.emplace_back("Connection", "close");
    return answer;
  });
  service.clearRequests();
  // Started but not finished. The wait below makes sure the request has reached the service before
  // the session ends; otherwise the test would not cover an answer still on its way.
  QCoro::Task<void> loading = notifier.loadUserCloudFiles();
  ASSERT_TRUE(requestsArrived(1));

  AppSessionServices session(providers->container);
  test_support::runTask(session.clearCloudAccount());
  EXPECT_TRUE(notifier.state().userCloudFiles.empty());
  EXPECT_TRUE(notifier.state().selectedFiles.empty());
  EXPECT_EQ(notifier.state().useDisk, 0);
  EXPECT_EQ(notifier.state().totalDisk, 0);
  EXPECT_EQ(notifier.state().activeFileTypeIdx, 2);
  {
    std::lock_guard lock(gate->mutex);
    gate->open = true;
  }
  gate->opened.notify_all();
  // Runs the old load to its end, so that the checks after it see what it did with the late
  // answer.
  test_support::runTask(std::move(loading));
  EXPECT_TRUE(notifier.state().userCloudFiles.empty()) << "the ended session's answer was shown";
  // The one request is the held list. A load that was still valid would have asked for the disk as
  // well, making two.
  EXPECT_EQ(service.requestCount(), 1u) << "the ended session's answer reloaded the disk";

  // The next screen shown loads the list; one shown after it does not load it again.
  notifier.loadIfStale();
  notifier.loadIfStale();
  ASSERT_TRUE(eventually([&] { return notifier.state().userCloudFiles.size() == 1; }));
  // One list request from before the session's end and one from the two calls above.
  EXPECT_EQ(served().filter("userFile/page").size(), 2);
  EXPECT_TRUE(shown.drain().isEmpty());
}

TEST_F(CloudState, TheFilterKeepsTheServersOrderAndAcceptsAnyIndex) {
  DeviceCloudNotifier& notifier = cloud();
  // The types are mixed so that a filter which sorted or grouped would be noticed. The untyped
  // file appears under 0 and under no other index.
  notifier.updateCloudFiles({fileOf("img", 3), fileOf("app", 1), fileOf("untyped", std::nullopt),
                             fileOf("doc", 2), fileOf("app2", 1)});
  const struct {
    std::int64_t index;
    QStringList shown;
  } cases[] = {
      {0, {"img", "app", "untyped", "doc", "app2"}},
      {1, {"app", "app2"}},
      {2, {"doc"}},
      {3, {"img"}},
      {7, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    notifier.setFileTypeFilter(c.index);
    EXPECT_EQ(notifier.state().activeFileTypeIdx, c.index);
    EXPECT_EQ(idsOf(notifier.state().filteredCloudFiles()), c.shown);
    EXPECT_EQ(cloudFileCount(notifier.state().userCloudFiles, c.index),
              std::size_t(c.index == 0 ? 5 : c.shown.size()));
  }
}

TEST_F(CloudState, SizeTextsSwitchUnitsAboveOneThousandTwentyFour) {
  // Storage is in KB and the unit changes above the limit, not at it: 1024 stays "1024KB" and 1025
  // becomes 1025 / 1024 = "1.00MB". In the same way 1048576 gives "1024.00MB" and 1048577 gives
  // "1.00GB". Below the limit the number keeps its own form, so 100 and 100.0 read differently;
  // above it there are two decimals.
  const struct {
    JsonNumber storage;
    const char* text;
  } cases[] = {
      {0, "0KB"},         {512, "512KB"},         {1024, "1024KB"},    {1025, "1.00MB"},
      {2048, "2.00MB"},   {1048576, "1024.00MB"}, {1048577, "1.00GB"}, {3145728, "3.00GB"},
      {512.5, "512.5KB"}, {100.0, "100.0KB"},     {1536.0, "1.50MB"},
  };
  for (const auto& c : cases) {
    UserFileData file;
    file.storage = c.storage;
    EXPECT_EQ(cloudFileSizeText(file), c.text) << c.storage.toDouble();
  }
  // A record without a storage figure counts as zero.
  EXPECT_EQ(cloudFileSizeText(UserFileData{}), "0KB");
}

TEST_F(CloudState, DeviceCloudIdsComeFromTheSelectedDevices) {
  EXPECT_TRUE(cloud().state().selectedDeviceCloudIds().empty());
  // A state of its own, filled by hand, because the notifier's state has no selected devices here.
  DeviceCloudState state;
  Device first;
  first.cloudId = "pod-1";
  Device second;
  second.cloudId = "pod-2";
  state.selectedDevices = {first, second};
  EXPECT_EQ(state.selectedDeviceCloudIds(), (std::vector<QString>{"pod-1", "pod-2"}));
}

TEST_F(CloudState, DiskUsageTakesEachFigureOrZeroAndKeepsThemOnFailure) {
  DeviceCloudNotifier& notifier = cloud();
  reply("GET", "/api/cloudDisk/sumStorage", 200,
        {{"storage", 1572864}, {"storageTotal", 10485760}});
  test_support::runTask(notifier.updateCloudDisk());
  EXPECT_EQ(notifier.state().useDisk, 1572864);
  EXPECT_EQ(notifier.state().totalDisk, 10485760);
  // 1572864 / 1048576 gives 1.50 and 10485760 / 1048576 gives 10.00.
  EXPECT_EQ(cloudDiskGigabytes(notifier.state()), (std::pair<QString, QString>("1.50", "10.00")));

  // The refusals carry usable figures, which must be ignored because of their code.
  for (const int code : {500, 401}) {
    reply("GET", "/api/cloudDisk/sumStorage", code, {{"storage", 1}, {"storageTotal", 2}});
    test_support::runTask(notifier.updateCloudDisk());
    EXPECT_EQ(notifier.state().useDisk, 1572864);
  }
  service.reply("GET", "/api/cloudDisk/sumStorage", fake_service::Reply::json({}, 502));
  test_support::runTask(notifier.updateCloudDisk());
  EXPECT_EQ(notifier.state().totalDisk, 10485760);

  // A successful answer without "storage" sets that figure to 0; the earlier 1572864 is kept on
  // failures, not here.
  reply("GET", "/api/cloudDisk/sumStorage", 200, {{"storageTotal", 2048}});
  test_support::runTask(notifier.updateCloudDisk());
  EXPECT_EQ(notifier.state().useDisk, 0);
  EXPECT_EQ(notifier.state().totalDisk, 2048);
  // Failed disk loads stay silent, unlike failed list loads.
  EXPECT_TRUE(shown.drain().isEmpty());
}

TEST_F(CloudState, LoadingTheListAsksForEverythingAndThenReloadsTheDisk) {
  DeviceCloudNotifier& notifier = cloud();
  reply("GET", "/api/cloudDisk/userFile/page", 200, Json::array({listed("x", 1), listed("y", 3)}));
  reply("GET", "/api/cloudDisk/sumStorage", 200, {{"storage", 5}, {"storageTotal", 9}});
  // Selects a file that the coming list does not contain, to show that loading leaves the
  // selection as it is.
  notifier.selectFiles({fileOf("gone")}, true);

  test_support::runTask(notifier.loadUserCloudFiles());
  EXPECT_EQ(idsOf(notifier.state().userCloudFiles), (QStringList{"x", "y"}));
  EXPECT_EQ(idsOf(notifier.state().selectedFiles), QStringList{"gone"});  // not reconciled
  // The disk reload is still running when the list load has finished, so its figures have to be
  // awaited.
  ASSERT_TRUE(eventually([&] { return notifier.state().totalDisk == 9; }));
  EXPECT_EQ(served().first(), "GET /api/cloudDisk/userFile/page?bdyCode&fileType");
  EXPECT_EQ(OverlayHost::instance().loadingContent(), nullptr);

  // Code 200 without data: an empty list, and the disk is still reloaded.
  service.clearRequests();
  service.reply("GET", "/api/cloudDisk/userFile/page",
                fake_service::Reply::json({{"code", 200}, {"msg", "ok"}}));
  test_support::runTask(notifier.loadUserCloudFiles());
  EXPECT_TRUE(notifier.state().userCloudFiles.empty());
  ASSERT_TRUE(requestsArrived(2));
  EXPECT_EQ(served().last(), "GET /api/cloudDisk/sumStorage");
  EXPECT_TRUE(shown.drain().isEmpty());
}

TEST_F(CloudState, AFailedLoadKeepsTheListAndSaysWhy) {
  DeviceCloudNotifier& notifier = cloud();
  notifier.updateCloudFiles({fileOf("kept")});
  // The spaces around the message are expected unchanged in the toast below; this text is not
  // trimmed, while the one for a failed removal is.
  reply("GET", "/api/cloudDisk/userFile/page", 500, nullptr, " 服务繁忙 ");
  test_support::runTask(notifier.loadUserCloudFiles());
  // The second load fails without any answer. Its reason comes from the network layer, so the
  // check below compares just the fixed beginning of the text.
  service.stop();
  test_support::runTask(notifier.loadUserCloudFiles());

  EXPECT_EQ(idsOf(notifier.state().userCloudFiles), QStringList{"kept"});
  EXPECT_EQ(OverlayHost::instance().loadingContent(), nullptr);
  const QStringList messages = shown.drain(2);
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[0], "toast ✗ 获取云盘数据失败:  服务繁忙 ");
  EXPECT_TRUE(messages[1].startsWith("toast ✗ 获取云盘数据失败: ")) << messages[1].toStdString();
  EXPECT_EQ(service.requestCount(), 1u);  // no disk reload after a failure
}

}  // namespace
}  // namespace cloud_test
