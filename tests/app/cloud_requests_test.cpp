// Pushing cloud-disk files to phones, uninstalling apps and deleting a file: which phones are
// asked, what the service receives and what the user is told.
#include "cloud_fixture.h"
#include "commons/utils/overlay/overlay_host.h"
#include "screen/cloud/cloud_file_requests.h"

namespace cloud_test {
namespace {

// Builds a phone whose id and cloudId differ, so a request that sent the wrong one would fail the
// body comparisons below. The defaults describe a phone that may be operated. Passing operate 0
// together with authType 2 gives one that the requests have to leave out.
Device device(const char* cloudId, std::int64_t authType = 0, std::int64_t operate = 1) {
  Device made;
  made.id = QString("id-") + cloudId;
  made.cloudId = cloudId;
  made.authType = authType;
  made.isAuthorizedOperate = operate;
  return made;
}

UserFileData fileOf(const char* id, std::int64_t fileType) {
  UserFileData file;
  file.id = id;
  file.fileType = JsonNumber(fileType);
  return file;
}

using CloudRequests = CloudTest;

TEST_F(CloudRequests, TargetsAreTheOperableChosenPhonesInTheDevicesOrder) {
  // "viewer" and "lent-control" share authType 2 and differ in isAuthorizedOperate, so the type
  // alone does not exclude a phone. "p1" stands twice in the devices and comes out twice, because
  // duplicates are kept. "nowhere" matches no device and is dropped without an error.
  const std::vector<Device> devices{device("p1"), device("viewer", 2, 0), device("p2"),
                                    device("lent-control", 2, 1), device("p1")};
  EXPECT_EQ(cloud_file_screen::operableCloudIds({"p2", "viewer", "lent-control", "p1", "nowhere"},
                                                devices),
            (std::vector<QString>{"p1", "p2", "lent-control", "p1"}));
  EXPECT_TRUE(cloud_file_screen::operableCloudIds({"viewer"}, devices).empty());
}

TEST_F(CloudRequests, EveryFileIsPushedInOrderAndOneRefusalMakesThePartialNotice) {
  // Numbers the answers so that the second is the refusal and the first and third succeed. The
  // third request expected below then shows that a refused file does not stop the files after it.
  int calls = 0;
  service.route("POST", "/api/cloudDisk/filePush", [&calls](const fake_service::RecordedRequest&) {
    auto answer = fake_service::Reply::envelope(++calls == 2 ? 500 : 200, nullptr);
    answer.headers.emplace_back("Connection", "close");
    return answer;
  });
  // "p9" is chosen but is not a device, and "p2" is a device but not chosen, so "p1" is the one
  // phone left for the bodies.
  test_support::runTask(
      cloud_file_screen::push({"p1", "p9"}, {device("p1"), device("p2")}, {"a", "b", "c"}));
  EXPECT_EQ(served(),
            (QStringList{
                R"(POST /api/cloudDisk/filePush {"bdyCode":null,"bdyCodeList":["p1"],"id":"a"})",
                R"(POST /api/cloudDisk/filePush {"bdyCode":null,"bdyCodeList":["p1"],"id":"b"})",
                R"(POST /api/cloudDisk/filePush {"bdyCode":null,"bdyCodeList":["p1"],"id":"c"})",
            }));
  // Replaces the counting route with plain success, so this push has no refusal and ends in the
  // other notice. Each push gives one notice, however many files it holds.
  reply("POST", "/api/cloudDisk/filePush", 200, nullptr);
  test_support::runTask(cloud_file_screen::push({"p2"}, {device("p2")}, {"a"}));
  EXPECT_EQ(shown.drain(2),
            (QStringList{"notice failure 部分任务添加失败", "notice success 所有任务添加成功"}));
}

TEST_F(CloudRequests, APushWithoutUsablePhonesSendsNothing) {
  // Three ways to end up without a phone: nothing chosen, a chosen phone that may not be operated,
  // and a chosen id that no device has. The first gets its own text and the other two share one.
  test_support::runTask(cloud_file_screen::push({}, {device("p1")}, {"a"}));
  test_support::runTask(cloud_file_screen::push({"viewer"}, {device("viewer", 2, 0)}, {"a"}));
  test_support::runTask(cloud_file_screen::push({"p5"}, {device("p1")}, {"a"}));
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_EQ(shown.drain(3),
            (QStringList{"toast ✗ 请选择需要推送的云机", "toast ✗ 请选择需允许操作的云机",
                         "toast ✗ 请选择需允许操作的云机"}));
}

TEST_F(CloudRequests, UninstallingSendsEveryGivenFileAndNeedsPhones) {
  reply("POST", "/api/cloudDisk/file/uninstall", 200, nullptr);
  // The single flag with an app goes the uninstall way.
  cloud_file_screen::remove(cloud(), {"p1"}, {device("p1")}, {fileOf("app", 1), fileOf("doc", 2)},
                            true);
  // remove() is not awaited here, so the test has to wait for the request before it reads what was
  // served.
  ASSERT_TRUE(requestsArrived(1));
  EXPECT_EQ(
      served(),
      QStringList{
          R"(POST /api/cloudDisk/file/uninstall {"ids":["app","doc"],"bdyCodeList":["p1"]})"});
  EXPECT_EQ(shown.drain(1), QStringList{"notice success 任务添加成功"});

  // The first two calls end at the phone check and send nothing, so the 500 set after them meets
  // the last call alone.
  cloud_file_screen::remove(cloud(), {}, {device("p1")}, {fileOf("app", 1)}, true);
  cloud_file_screen::remove(cloud(), {"v"}, {device("v", 2, 0)}, {fileOf("app", 1)});
  reply("POST", "/api/cloudDisk/file/uninstall", 500, nullptr);
  cloud_file_screen::remove(cloud(), {"p1"}, {device("p1")}, {fileOf("app", 1)});
  // drain(4) returns the messages of the whole test, which is why the success already read above
  // is listed again. Sorting makes the comparison independent of the order in which the calls
  // report.
  EXPECT_EQ(sorted(shown.drain(4)),
            sorted({"notice success 任务添加成功", "toast ✗ 请选择需要卸载的云机",
                    "toast ✗ 请选择需允许操作的云机", "notice failure 任务添加失败"}));
}

TEST_F(CloudRequests, TheSingleFlagDeletesAnOrdinaryFileWithoutPhonesAndReloadsTheList) {
  reply("POST", "/api/cloudDisk/remove", 200, nullptr);
  reply("GET", "/api/cloudDisk/userFile/page", 200, Json::array({{{"id", "left"}}}));
  reply("GET", "/api/cloudDisk/sumStorage", 200, {{"storage", 1}, {"storageTotal", 2}});
  // With the flag set, the first file decides and is the one deleted: "other" must not appear in
  // the body.
  cloud_file_screen::remove(cloud(), {}, {}, {fileOf("doc", 2), fileOf("other", 2)}, true);
  ASSERT_TRUE(eventually([&] { return cloud().state().userCloudFiles.size() == 1; }));
  EXPECT_EQ(served().first(), R"(POST /api/cloudDisk/remove ["doc"])");
  EXPECT_TRUE(eventually([] { return OverlayHost::instance().loadingContent() == nullptr; }));
  ASSERT_TRUE(requestsArrived(3));  // the removal, the list and the disk

  // Clearing is right only after the three requests above have arrived; a late one would be
  // counted in the checks below.
  service.clearRequests();
  // The service's message is padded with spaces to show that the toast trims it.
  reply("POST", "/api/cloudDisk/remove", 500, nullptr, " 文件被占用 ");
  cloud_file_screen::remove(cloud(), {}, {}, {fileOf("doc", 2)}, true);
  ASSERT_TRUE(requestsArrived(1));
  EXPECT_EQ(shown.drain(2), (QStringList{"toast ✓ 删除成功", "toast ✗ 删除失败：文件被占用"}));
  EXPECT_EQ(service.requestCount(), 1u);  // no reload after a refusal
  EXPECT_EQ(OverlayHost::instance().loadingContent(), nullptr);
}

}  // namespace
}  // namespace cloud_test
