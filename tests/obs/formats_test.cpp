// The service's XML, checkpoint files and status names: what the client reads and writes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "checkpoint.h"
#include "obs_sdk.h"
#include "s3_xml.h"
#include "status_map.h"

namespace obs {
namespace {

// The optional separates two outcomes: an element that is present but empty gives "", while one
// that is absent, unclosed or cut off gives nullopt. A lookup must match the whole tag name, so
// asking for Code skips CodeName and finds NoSuchKey. Numeric references become UTF-8: &#25991; is
// U+6587, the bytes E6 96 87. References that name no valid character, such as zero or the
// surrogate D800, stay as written.
TEST(S3Xml, ReadsElementTextFromReplies) {
  struct Case {
    const char* name;
    const char* xml;
    const char* element;
    std::optional<std::string> text;
  } cases[] = {
      {"upload id",
       "<?xml version=\"1.0\"?><InitiateMultipartUploadResult><Bucket>b</Bucket><Key>k</Key>"
       "<UploadId>abc123</UploadId></InitiateMultipartUploadResult>",
       "UploadId", "abc123"},
      {"entities",
       "<Error><Message>a &lt;b&gt; &amp; &quot;c&quot; &#x4E2D;&#25991;</Message></Error>",
       "Message", "a <b> & \"c\" \xE4\xB8\xAD\xE6\x96\x87"},
      {"longer name first", "<CodeName>x</CodeName><Code>NoSuchKey</Code>", "Code", "NoSuchKey"},
      {"attributes", "<ETag xmlns=\"x\">\"e\"</ETag>", "ETag", "\"e\""},
      {"empty element", "<Error><Message/></Error>", "Message", ""},
      {"unclosed", "<Code>NoSuchKey", "Code", std::nullopt},
      {"absent", "<Error></Error>", "Code", std::nullopt},
      {"unknown entity kept", "<M>&bogus; &#0; &#xD800;</M>", "M", "&bogus; &#0; &#xD800;"},
      {"truncated tag", "<Code", "Code", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(xmlElementText(c.xml, c.element), c.text) << c.name;
}

// ETag text is escaped for &, < and >, while its double quotes stay as they are, since element
// text may hold them.
TEST(S3Xml, WritesTheCompletionBody) {
  EXPECT_EQ(completeMultipartBody({{1, "\"a\""}, {2, "b&<c>"}}),
            "<CompleteMultipartUpload><Part><PartNumber>1</PartNumber><ETag>\"a\"</ETag></Part>"
            "<Part><PartNumber>2</PartNumber><ETag>b&amp;&lt;c&gt;</ETag></Part>"
            "</CompleteMultipartUpload>");
}

// A half-finished upload: 12582912 bytes in parts of 5242880 make three parts, the last of
// 2097152, and the ETags cover parts 1 and 3 with a gap at 2. RejectsDamagedOrForeignFiles
// searches the encoded text for several of these values, so changing one here means changing its
// edits too.
UploadCheckpoint sampleUpload() {
  UploadCheckpoint checkpoint;
  checkpoint.endpoint = "127.0.0.1:9000";
  checkpoint.bucket = "bucket";
  checkpoint.key = "files/\xE5\x9B\xBE.apk";
  checkpoint.file = "/home/u/\xE6\x96\x87\xE4\xBB\xB6.apk";
  checkpoint.fileSize = 12582912;
  // Too large for a double to hold exactly: near this value doubles lie 256 apart. The round trip
  // therefore fails if the number passes through floating point, because sameUpload notices a
  // difference of one nanosecond.
  checkpoint.fileMtimeNs = 1700000000123456789;
  checkpoint.partSize = 5242880;
  checkpoint.uploadId = "upload-1";
  checkpoint.etags = {{1, "\"e1\""}, {3, "\"e3\""}};
  return checkpoint;
}

TEST(Checkpoint, UploadAndDownloadRecordsSurviveARoundTrip) {
  const UploadCheckpoint upload = sampleUpload();
  const auto decoded = decodeUploadCheckpoint(encodeCheckpoint(upload));
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->sameUpload(upload));
  EXPECT_EQ(decoded->uploadId, upload.uploadId);
  EXPECT_EQ(decoded->etags, upload.etags);

  // Filled by position, so reordering the struct's fields would silently change what this record
  // means wherever the types still fit.
  DownloadCheckpoint download{"h", "bucket",   "k",     "v1",  "/tmp/f", "/tmp/f.obsdownload",
                              42,  "\"etag\"", 5242880, {2, 5}};
  const auto back = decodeDownloadCheckpoint(encodeCheckpoint(download));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->sameDownload(download));
  EXPECT_EQ(back->parts, download.parts);
  // Each kind reads only its own records.
  EXPECT_FALSE(decodeDownloadCheckpoint(encodeCheckpoint(upload)));
  EXPECT_FALSE(decodeUploadCheckpoint(encodeCheckpoint(download)));
}

TEST(Checkpoint, RejectsDamagedOrForeignFiles) {
  const std::string good = encodeCheckpoint(sampleUpload());
  // Replaces the first match in a valid record, so each case has a single defect. If the encoder's
  // spelling or spacing changes, the expectation names the missing text, and replace then throws
  // because its position is npos.
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // Part numbers must lie between 1 and 10000 and may not repeat: turning the second entry's 3
  // into 1 gives two entries for part 1. A number written as a JSON string is refused, not
  // converted.
  const std::pair<const char*, std::string> cases[] = {
      {"not JSON", "{\"kind\":"},
      {"not an object", "[1,2]"},
      {"other version", edited("\"version\": 1", "\"version\": 2")},
      {"part number zero", edited("\"number\": 1", "\"number\": 0")},
      {"part number too high", edited("\"number\": 1", "\"number\": 10001")},
      {"part twice", edited("\"number\": 3", "\"number\": 1")},
      {"empty etag", edited("\"\\\"e1\\\"\"", "\"\"")},
      {"negative size", edited("\"fileSize\": 12582912", "\"fileSize\": -1")},
      {"zero part size", edited("\"partSize\": 5242880", "\"partSize\": 0")},
      {"no upload id", edited("\"uploadId\": \"upload-1\"", "\"uploadId\": \"\"")},
      {"text for a number", edited("\"fileSize\": 12582912", "\"fileSize\": \"12582912\"")},
  };
  for (const auto& [name, text] : cases) EXPECT_FALSE(decodeUploadCheckpoint(text)) << name;
}

// Changing any one of these fields must make the checkpoint unusable. Part size matters because
// recorded part numbers stand for byte ranges: part 3 starts at 10485760 with the base size, but
// at 20971520 once it is doubled.
TEST(Checkpoint, FitsOnlyTheSameUnchangedUpload) {
  const UploadCheckpoint base = sampleUpload();
  const std::pair<const char*, void (*)(UploadCheckpoint&)> changes[] = {
      {"endpoint", [](UploadCheckpoint& c) { c.endpoint = "other:1"; }},
      {"bucket", [](UploadCheckpoint& c) { c.bucket = "other"; }},
      {"key", [](UploadCheckpoint& c) { c.key = "other"; }},
      {"file", [](UploadCheckpoint& c) { c.file = "/other"; }},
      {"size", [](UploadCheckpoint& c) { c.fileSize += 1; }},
      {"modification time", [](UploadCheckpoint& c) { c.fileMtimeNs += 1; }},
      {"part size", [](UploadCheckpoint& c) { c.partSize *= 2; }},
  };
  for (const auto& [name, change] : changes) {
    UploadCheckpoint other = base;
    change(other);
    EXPECT_FALSE(base.sameUpload(other)) << name;
  }
}

TEST(Checkpoint, DefaultPlaceIsPerTransferUnderTheCacheFolder) {
  const char* previous = std::getenv("XDG_CACHE_HOME");
  // Copied before setenv, which may invalidate the pointer getenv returned. Afterwards the pointer
  // serves only to tell whether the variable was set at all.
  const std::string saved = previous != nullptr ? previous : "";
  setenv("XDG_CACHE_HOME", "/tmp/cache-root", 1);
  const std::string path = defaultCheckpointPath("upload", "h", "b", "k", "/tmp/file");
  // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
  // test.
  EXPECT_EQ(path.rfind("/tmp/cache-root/obs-checkpoints/", 0), 0u);
  EXPECT_EQ(path.substr(path.size() - 7), ".upload");
  // The set drops duplicates, so seven entries mean seven different paths. The last one moves the
  // boundary between bucket and key: "b" with "k" and "bk" with "" join to the same text, yet must
  // not share a checkpoint.
  std::set<std::string> paths = {
      path,
      defaultCheckpointPath("download", "h", "b", "k", "/tmp/file"),
      defaultCheckpointPath("upload", "h2", "b", "k", "/tmp/file"),
      defaultCheckpointPath("upload", "h", "b2", "k", "/tmp/file"),
      defaultCheckpointPath("upload", "h", "b", "k2", "/tmp/file"),
      defaultCheckpointPath("upload", "h", "b", "k", "/tmp/file2"),
      defaultCheckpointPath("upload", "h", "bk", "", "/tmp/file"),
  };
  EXPECT_EQ(paths.size(), 7u);
  // Two spellings of one local file must lead to the same checkpoint, or a resumed transfer would
  // not find it.
  EXPECT_EQ(defaultCheckpointPath("upload", "h", "b", "k", "/tmp/./file"), path);
  // An unset variable is unset again and not left empty. The checks above are all EXPECT, so a
  // failed one still reaches this restore.
  if (previous != nullptr) {
    setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
}

// Relies on the statuses running without gaps from 0 to OBS_STATUS_COUNT - 1. A status added
// without a name, or with a name already taken, fails here; values just outside that range give
// "Unknown".
TEST(Status, EveryStatusHasItsOwnName) {
  std::set<std::string> names;
  for (int status = 0; status < OBS_STATUS_COUNT; ++status) {
    const std::string name = obs_get_status_name(static_cast<obs_status>(status));
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, "Unknown");
    names.insert(name);
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(OBS_STATUS_COUNT));
  EXPECT_STREQ(obs_get_status_name(OBS_STATUS_OK), "OK");
  EXPECT_STREQ(obs_get_status_name(static_cast<obs_status>(-1)), "Unknown");
  EXPECT_STREQ(obs_get_status_name(OBS_STATUS_COUNT), "Unknown");
}

// The service's error code outranks the HTTP status: 404 with NoSuchBucket names the bucket, while
// a bare 404 is taken as a missing key. Even a 200 fails when it carries a code, since S3 can
// report an error in the body of a successful reply to a multipart completion. BucketAlreadyExists
// with 409 ends as the general HTTP error.
TEST(Status, RepliesAndTransportFailuresMapToStatuses) {
  struct Reply {
    long http;
    const char* code;
    obs_status status;
  } replies[] = {
      {200, "", OBS_STATUS_OK},
      {206, "", OBS_STATUS_OK},
      {404, "NoSuchBucket", OBS_STATUS_NO_SUCH_BUCKET},
      {404, "NoSuchUpload", OBS_STATUS_NO_SUCH_UPLOAD},
      {404, "", OBS_STATUS_NO_SUCH_KEY},
      {403, "InvalidAccessKeyId", OBS_STATUS_INVALID_ACCESS_KEY_ID},
      {403, "", OBS_STATUS_ACCESS_DENIED},
      {200, "InternalError", OBS_STATUS_SERVER_ERROR},
      {503, "SlowDown", OBS_STATUS_SERVICE_UNAVAILABLE},
      {502, "", OBS_STATUS_SERVER_ERROR},
      {409, "BucketAlreadyExists", OBS_STATUS_HTTP_ERROR},
  };
  for (const Reply& reply : replies) {
    EXPECT_EQ(statusOfReply(reply.http, reply.code), reply.status) << reply.http << reply.code;
  }
  EXPECT_EQ(statusOfTransport(CURLE_COULDNT_CONNECT), OBS_STATUS_CONNECTION_FAILED);
  EXPECT_EQ(statusOfTransport(CURLE_COULDNT_RESOLVE_HOST), OBS_STATUS_NAME_LOOKUP_FAILED);
  EXPECT_EQ(statusOfTransport(CURLE_OPERATION_TIMEDOUT), OBS_STATUS_TIMEOUT);
  EXPECT_EQ(statusOfTransport(CURLE_RECV_ERROR), OBS_STATUS_TRANSFER_FAILED);
}

}  // namespace
}  // namespace obs
