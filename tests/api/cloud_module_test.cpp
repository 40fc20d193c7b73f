// The cloud-disk calls against the loopback fake service, and the file records: the lenient
// record of an existing file and the upload-task records.
#include <gtest/gtest.h>

#include "commons/network/model/file_channels.h"
#include "commons/network/model/file_progress_channels.h"
#include "commons/network/request/utils/cloud_module.h"
#include "module_service_fixture.h"

namespace {

using api_test::fixture;

// Binds the cloud-disk tests to the shared service fixture, which brings run, answer and
// answerFile into scope. The suites further down use plain TEST because they convert records to
// and from JSON and make no call.
class CloudModule : public api_test::ModuleServiceTest {};

// A row holds a label, a lambda that makes the call and returns its status, and the requests
// expected as method, target and body. A new cloud call is covered by adding a row; the two lines
// after the table need no change.
TEST_F(CloudModule, EveryCallSendsItsMethodTargetAndBody) {
  using namespace cloud_module;
  const std::vector<CallCase> cases = {
      {"file list",
       [] { return run(cloudUserFile(RequestUserCloudFile{})).status; },
       {{"GET", "/api/cloudDisk/userFile/page?bdyCode&fileType", ""}}},
      {"file list of one type",
       [] {
         // Members are filled by position: pod-1 becomes bdyCode and 1 becomes fileType. The case
         // before leaves both unset, and the query then carries the bare names without an equals
         // sign.
         return run(cloudUserFile(RequestUserCloudFile{"pod-1", 1})).status;
       },
       {{"GET", "/api/cloudDisk/userFile/page?bdyCode=pod-1&fileType=1", ""}}},
      {"save a record",
       [] {
         // Designated initialisers must follow the order in which the struct declares its members,
         // and the expected body lists its keys in that same order. The empty imgUrl is sent as
         // "", not as null.
         return run(cloudFileSave(RequestSaveCloudFile{
                        .fileMd5 = "0cc175b9c0f1b6a831c399e269772661",
                        .appName = "微信.apk",
                        .fileName = "0cc175b9c0f1b6a831c399e269772661.apk",
                        .versionName = "8.0.49",
                        .versionCode = 2460,
                        .appStore = "com.tencent.mm",
                        .imgUrl = "",
                        .fileUrl = "https://obs.example.invalid/files/0cc1.apk",
                        .hwFileUrl = "https://obs.example.invalid/files/0cc1.apk",
                        .storage = 262144,
                        .fileType = 1}))
             .status;
       },
       {{"POST", "/api/cloudDisk/userFile",
         R"({"fileMd5":"0cc175b9c0f1b6a831c399e269772661","appName":"微信.apk",)"
         R"("fileName":"0cc175b9c0f1b6a831c399e269772661.apk","versionName":"8.0.49",)"
         R"("versionCode":2460,"appStore":"com.tencent.mm","imgUrl":"",)"
         R"("fileUrl":"https://obs.example.invalid/files/0cc1.apk",)"
         R"("hwFileUrl":"https://obs.example.invalid/files/0cc1.apk","storage":262144,)"
         R"("fileType":1})"}}},
      {"save a plain file's record",
       [] {
         // Leaves out versionName, versionCode, appStore, imgUrl and hwFileUrl. Their keys still
         // appear in the body with null, so an unset field is not the same as a dropped key.
         return run(cloudFileSave(RequestSaveCloudFile{.fileMd5 = "92eb",
                                                       .appName = "合同.pdf",
                                                       .fileName = "92eb.pdf",
                                                       .fileUrl = "https://o.invalid/92eb.pdf",
                                                       .storage = 13,
                                                       .fileType = 2}))
             .status;
       },
       {{"POST", "/api/cloudDisk/userFile",
         R"({"fileMd5":"92eb","appName":"合同.pdf","fileName":"92eb.pdf","versionName":null,)"
         R"("versionCode":null,"appStore":null,"imgUrl":null,"fileUrl":"https://o.invalid/92eb.pdf",)"
         R"("hwFileUrl":null,"storage":13,"fileType":2})"}}},
      {"duplicate check",
       [] {
         return run(cloudFileIsExists(RequestCloudFileExists{"0cc175b9", "0cc175b9.apk"})).status;
       },
       {{"GET", "/api/cloudDisk/getCloudDiskFile?fileMd5=0cc175b9&fileName=0cc175b9.apk", ""}}},
      {"push",
       [] {
         // The inner braces are the pod list and f-1 is the id. The body also has bdyCode as null,
         // although the request sets nothing for it.
         return run(filePush(RequestCloudFilePush{{"pod-1", "pod-2"}, "f-1"})).status;
       },
       {{"POST", "/api/cloudDisk/filePush",
         R"({"bdyCode":null,"bdyCodeList":["pod-1","pod-2"],"id":"f-1"})"}}},
      {"storage",
       [] { return run(cloudDisk()).status; },
       {{"GET", "/api/cloudDisk/sumStorage", ""}}},
      {"uninstall",
       [] {
         // Both members take the same kind of braces, so mixing them up is easy. The expected body
         // pins them: f-1 under ids, pod-1 under bdyCodeList.
         return run(fileUnloadSomeApk(RequestUploadSomeApp{{"f-1"}, {"pod-1"}})).status;
       },
       {{"POST", "/api/cloudDisk/file/uninstall", R"({"ids":["f-1"],"bdyCodeList":["pod-1"]})"}}},
      {"remove",
       [] {
         // The ids go out as a bare JSON array, with no object around them.
         return run(fileRemove({"a", "b"})).status;
       },
       {{"POST", "/api/cloudDisk/remove", R"(["a","b"])"}}},
  };
  // Has to come before expectRequests, so that the fake service has its answers in place when the
  // lambdas are run.
  routeEnvelopes(cases);
  expectRequests(cases);
}

TEST_F(CloudModule, FileListKeepsNumbersAsReceived) {
  answerFile("GET", "/api/cloudDisk/userFile/page", "cloud_files.json");
  const auto result = run(cloud_module::cloudUserFile(RequestUserCloudFile{}));
  ASSERT_EQ(result.status, Status::completed);
  ASSERT_TRUE(result.data->data);
  // Comparing the dumped text is stricter than comparing Json values, where 1 and 1.0 are equal:
  // here a number that changed between whole and real form would fail.
  EXPECT_EQ(result.data->toJson().dump(), fixture("cloud_files.json").dump());
  // The reference points into result, and the assertion on data above must hold before the
  // optional is dereferenced.
  const UserFileData& pdf = (*result.data->data)[1];
  EXPECT_EQ(pdf.storage->toDouble(), 12.5);
  EXPECT_FALSE(pdf.appStore);

  // Data null is no list and still a completed result; an empty array is an empty list.
  answer("GET", "/api/cloudDisk/userFile/page", {{"code", 200}, {"data", nullptr}});
  const auto none = run(cloud_module::cloudUserFile(RequestUserCloudFile{}));
  ASSERT_EQ(none.status, Status::completed);
  EXPECT_FALSE(none.data->data);
  answer("GET", "/api/cloudDisk/userFile/page", {{"code", 200}, {"data", Json::array()}});
  // The same call gave an absent list a moment ago, so the second answer on this route has to
  // replace the first.
  const auto empty = run(cloud_module::cloudUserFile(RequestUserCloudFile{}));
  ASSERT_TRUE(empty.data->data);
  EXPECT_TRUE(empty.data->data->empty());

  // Any other record with a wrong type fails the call.
  Json bad = fixture("cloud_files.json");
  // Spoils one field of an otherwise good reply, so the exception can be put down to storage being
  // text.
  bad["data"][0]["storage"] = "256 KiB";
  answer("GET", "/api/cloudDisk/userFile/page", bad);
  EXPECT_THROW(run(cloud_module::cloudUserFile(RequestUserCloudFile{})), JsonDecodeError);
}

// The leniency covers data alone: a good record is kept whole, a bad one becomes an absent record
// in a completed result, and a bad envelope still throws.
TEST_F(CloudModule, ExistingFileRecordThatDoesNotDecodeCountsAsNone) {
  answerFile("GET", "/api/cloudDisk/getCloudDiskFile", "file_exists.json");
  const auto found =
      run(cloud_module::cloudFileIsExists(RequestCloudFileExists{"0cc1", "0cc1.apk"}));
  ASSERT_TRUE(found.data && found.data->data);
  EXPECT_EQ(found.data->data->versionCode, 2460);
  EXPECT_EQ(found.data->toJson().dump(), fixture("file_exists.json").dump());

  // The first two values are objects with one wrongly typed field, a number for a text and a text
  // for a number. The last two are not objects at all. All four must end the same way.
  for (const char* data : {R"({"appName":7})", R"({"versionCode":"2460"})", R"("f-1")", "[]"}) {
    Json reply = fixture("file_exists.json");
    // Replaces data and leaves the fixture's code and msg, which the checks below expect to
    // survive the dropped record.
    reply["data"] = Json::parse(data);
    answer("GET", "/api/cloudDisk/getCloudDiskFile", reply);
    const auto result =
        run(cloud_module::cloudFileIsExists(RequestCloudFileExists{"0cc1", "0cc1.apk"}));
    ASSERT_EQ(result.status, Status::completed) << data;
    EXPECT_EQ(result.data->code, JsonNumber(200)) << data;
    EXPECT_EQ(result.data->msg, "操作成功") << data;
    EXPECT_FALSE(result.data->data) << data;
  }

  // The envelope's own keys are still checked.
  answer("GET", "/api/cloudDisk/getCloudDiskFile", {{"code", "200"}});
  // Here the code is the text "200". Unlike the bad records above, this leaves run as an exception
  // and gives no result to inspect.
  EXPECT_THROW(run(cloud_module::cloudFileIsExists(RequestCloudFileExists{"0cc1", "0cc1.apk"})),
               JsonDecodeError);
}

TEST_F(CloudModule, StorageSummary) {
  answer(
      "GET", "/api/cloudDisk/sumStorage",
      Json::parse(R"({"msg":"ok","code":200,"data":{"storageTotal":10485760,"storage":2048.5}})"));
  const auto result = run(cloud_module::cloudDisk());
  ASSERT_TRUE(result.data && result.data->data);
  EXPECT_EQ(result.data->data->storageTotal->toDouble(), 10485760.0);
  EXPECT_EQ(result.data->data->storage->toDouble(), 2048.5);
  EXPECT_EQ(result.data->data->toJson().dump(), R"({"storageTotal":10485760,"storage":2048.5})");
}

// A missing key and a null one both fall back to the default, "" for texts and 0 for sizes. A key
// that is present with a wrong type is refused.
TEST(FileProgressChannel, MissingAndNullKeysKeepTheirDefaults) {
  const FileProgressChannel empty = FileProgressChannel::fromJson(Json::object());
  EXPECT_EQ(empty.toJson().dump(),
            R"({"filePath":"","fileName":"","totalSize":0,"transferredSize":0})");

  // Mixes three situations: filePath is null, transferredSize is missing, and totalSize is a real
  // number that must be written back as 1048576.0 and not as 1048576.
  const auto partial = FileProgressChannel::fromJson(
      Json::parse(R"({"filePath":null,"fileName":"files/a.apk","totalSize":1048576.0})"));
  EXPECT_EQ(
      partial.toJson().dump(),
      R"({"filePath":"","fileName":"files/a.apk","totalSize":1048576.0,"transferredSize":0})");

  // Defaults do not stand in for bad values. The text "3" is not read as a number, true is not
  // taken for 1, and an array is no record.
  for (const char* text :
       {R"({"fileName":3})", R"({"totalSize":"3"})", R"({"transferredSize":true})", "[]"}) {
    EXPECT_THROW(FileProgressChannel::fromJson(Json::parse(text)), JsonDecodeError) << text;
  }
}

TEST(FileChannel, WritesItsKeysInOrderWithImgUrlNull) {
  const FileChannel apk{.filePath = "/home/u/微信.apk",
                        .fileMd5 = "0cc1",
                        .md5Name = "0cc1.apk",
                        .fileName = "files/0cc1.apk",
                        .appName = "微信.apk",
                        .versionCode = 2460,
                        .versionName = "8.0.49",
                        .package = "com.tencent.mm",
                        .fileUrl = "https://obs.example.invalid/files/0cc1.apk",
                        .fileSize = 268435456,
                        .storage = 262144,
                        .fileType = 1};
  // imgUrl is not set above, yet its key is expected as null between package and fileUrl. The text
  // comparison fixes that position too.
  EXPECT_EQ(apk.toJson().dump(),
            R"({"filePath":"/home/u/微信.apk","fileMd5":"0cc1","md5Name":"0cc1.apk",)"
            R"("fileName":"files/0cc1.apk","appName":"微信.apk","versionCode":2460,)"
            R"("versionName":"8.0.49","package":"com.tencent.mm","imgUrl":null,)"
            R"("fileUrl":"https://obs.example.invalid/files/0cc1.apk","fileSize":268435456,)"
            R"("storage":262144,"fileType":1})");
  const FileChannel file{.fileName = "files/92eb.pdf", .fileType = 2};
  // Indexing a const Json requires the key to exist, so the checks below depend on unset fields
  // being written as null and not left out.
  const Json written = file.toJson();
  EXPECT_TRUE(written["versionCode"].is_null());
  EXPECT_TRUE(written["package"].is_null());
  EXPECT_TRUE(written["imgUrl"].is_null());
}

TEST(CloudRequests, ReadBackWhatTheyWrite) {
  const RequestSaveCloudFile save{.fileMd5 = "92eb",
                                  .appName = "合同.pdf",
                                  .fileName = "92eb.pdf",
                                  .fileUrl = "u",
                                  .storage = 13,
                                  .fileType = 2};
  // Compares the written forms, not the structs. The unset fields go out as null, so fromJson must
  // accept null for them.
  EXPECT_EQ(RequestSaveCloudFile::fromJson(save.toJson()).toJson(), save.toJson());
  const RequestCloudFilePush push{{"pod-1"}, "f-1"};
  EXPECT_EQ(RequestCloudFilePush::fromJson(push.toJson()).toJson(), push.toJson());
  // The keys that are not optional must be there.
  EXPECT_THROW(RequestCloudFilePush::fromJson(Json::parse(R"({"id":"f-1"})")), JsonDecodeError);
  // The key is there but null, which is refused as well. FileProgressChannel, by contrast, turns a
  // null into its default.
  EXPECT_THROW(RequestCloudFileExists::fromJson(Json::parse(R"({"fileMd5":"a","fileName":null})")),
               JsonDecodeError);
}

}  // namespace
