// The cloud disk: file records of uploads to the object storage, pushes and uninstalls.
#include <algorithm>

#include "demo_service.h"

namespace demo_service {

namespace {

using Access = DemoService::Access;

// 10 GiB written in KiB, 10,485,760. Stored file sizes are added up and shown beside it, so they
// have to be in the same unit.
constexpr long long kCapacityKiB = 10LL * 1024 * 1024;

// The first use for an account creates a null entry, which is turned into an array so that callers
// can loop and append at once. They get the kept list itself, not a copy, and changes to it last.
Json& filesOf(State& state, const Call& call) {
  Json& files = state.cloudFiles[sessionAccount(state, call)->mobile];
  if (!files.is_array()) files = Json::array();
  return files;
}

// Takes a number only if the body really holds one: a storage of "12" in quotes gives the
// fallback. The object test comes first because contains() and the key lookup make sense only on
// an object.
Json numberOr(const Json& body, const char* key, Json fallback) {
  return body.is_object() && body.contains(key) && body[key].is_number() ? body[key] : fallback;
}

// Missing or non-text values become null, so the stored record still has the key.
Json textOr(const Json& body, const char* key) {
  return body.is_object() && body.contains(key) && body[key].is_string() ? body[key] : Json();
}

// The record's keys of one list, in their order, from a file as kept.
Json keysOf(const Json& file, std::initializer_list<const char*> keys) {
  // A key the file lacks is written as null rather than left out, so each answer has the same set
  // of keys.
  Json record = Json::object();
  for (const char* key : keys) record[key] = file.contains(key) ? file[key] : Json();
  return record;
}

// A file as the list shows it.
Json listed(const Json& file) {
  return keysOf(file, {"id", "appName", "appStore", "versionName", "imgUrl", "fileUrl", "fileMd5",
                       "storage", "status", "fileType"});
}

// A file as the duplicate check answers it.
Json existing(const Json& file) {
  Json record = keysOf(file, {"id", "appName", "appStore", "versionName", "versionCode",
                              "createTime", "imgUrl", "fileUrl", "hwFileUrl", "storage", "fileMd5",
                              "fileName", "fileType", "fileId", "fileMd5List"});
  // Uploaded records are kept without a fileId, which keysOf therefore leaves null; the record's
  // own id takes its place.
  record["fileId"] = file["id"];
  return record;
}

// True only if every pod belongs to a phone of the caller; one unknown or foreign pod refuses the
// whole list. The empty list needs its own test, since all_of is true for an empty range.
bool knownPods(State& state, const Call& call, const std::vector<std::string>& pods) {
  const std::string owner = sessionAccount(state, call)->mobile;
  if (pods.empty()) return false;
  return std::all_of(pods.begin(), pods.end(), [&](const std::string& pod) {
    const Phone* phone = state.phoneByPod(pod);
    return phone && phone->owner == owner;
  });
}

}  // namespace

void addCloudRoutes(DemoService& service) {
  service.add("GET", "/api/cloudDisk/userFile/page", Access::session,
              [](State& state, const Call& call) {
                Json files = Json::array();
                const std::string type = call.text("fileType");
                for (const Json& file : filesOf(state, call)) {
                  // The query value is text and the kept fileType a number, so the number is
                  // dumped for the comparison: 2 becomes "2". Without a fileType in the query,
                  // files of all types are listed.
                  if (type.empty() || file["fileType"].dump() == type)
                    files.push_back(listed(file));
                }
                return Json{{"data", files}, {"rows", nullptr}, {"code", 200}, {"msg", "success"}};
              });
  service.add("POST", "/api/cloudDisk/userFile", Access::session,
              [](State& state, const Call& call) {
                const Json& b = call.body;
                // Only the MD5 and the URL are required, the first being what the duplicate check
                // searches by. Other missing fields are stored as null, or as 0 for storage and 2
                // for fileType.
                if (!b.is_object() || call.bodyText("fileMd5").empty() ||
                    call.bodyText("fileUrl").empty()) {
                  return failure(500, "文件信息不完整");
                }
                filesOf(state, call)
                    .push_back(Json{{"id", state.newId()},
                                    {"appName", textOr(b, "appName")},
                                    {"appStore", textOr(b, "appStore")},
                                    {"versionName", textOr(b, "versionName")},
                                    {"imgUrl", textOr(b, "imgUrl")},
                                    {"fileUrl", textOr(b, "fileUrl")},
                                    {"fileMd5", textOr(b, "fileMd5")},
                                    {"storage", numberOr(b, "storage", 0)},
                                    {"status", 1},
                                    {"fileType", numberOr(b, "fileType", 2)},
                                    // For the duplicate check, not part of the list record.
                                    {"hwFileUrl", textOr(b, "hwFileUrl")},
                                    {"fileName", textOr(b, "fileName")},
                                    {"versionCode", numberOr(b, "versionCode", nullptr)},
                                    {"createTime", nowText()}});
                return ok();
              });
  service.add("GET", "/api/cloudDisk/getCloudDiskFile", Access::session,
              [](State& state, const Call& call) {
                for (const Json& file : filesOf(state, call)) {
                  if (file["fileMd5"] != call.text("fileMd5")) continue;
                  return ok(existing(file));
                }
                // Finding no duplicate is a success with null data, so the caller can tell it from
                // an error.
                return ok(nullptr);
              });
  service.add("POST", "/api/cloudDisk/filePush", Access::session,
              [](State& state, const Call& call) {
                const auto pods = call.bodyList("bdyCodeList");
                if (!knownPods(state, call, pods)) return failure(500, "请选择设备");
                const std::string id = call.bodyText("id");
                const Json& files = filesOf(state, call);
                // The search covers the caller's own files only, so another account's file id is
                // refused as not existing.
                if (std::none_of(files.begin(), files.end(),
                                 [&](const Json& f) { return f["id"] == id; })) {
                  return failure(500, "文件不存在");
                }
                state.pushes.push_back(Json{{"push", id}, {"pods", pods}, {"time", nowText()}});
                // Reads the entry back from the list, so what is noted is exactly what was kept.
                noteRecorded(state.pushes.back());
                return ok();
              });
  service.add("GET", "/api/cloudDisk/sumStorage", Access::session,
              [](State& state, const Call& call) {
                double used = 0;
                for (const Json& file : filesOf(state, call)) {
                  // Sizes that are not numbers are left out of the sum, where get<double>() would
                  // throw.
                  if (file["storage"].is_number()) used += file["storage"].get<double>();
                }
                return ok(Json{{"storageTotal", kCapacityKiB}, {"storage", used}});
              });
  service.add("POST", "/api/cloudDisk/file/uninstall", Access::session,
              [](State& state, const Call& call) {
                const auto pods = call.bodyList("bdyCodeList");
                if (!knownPods(state, call, pods)) return failure(500, "请选择设备");
                state.pushes.push_back(
                    Json{{"uninstall", call.bodyList("ids")}, {"pods", pods}, {"time", nowText()}});
                noteRecorded(state.pushes.back());
                return ok();
              });
  service.add("POST", "/api/cloudDisk/remove", Access::session, [](State& state, const Call& call) {
    // The body is a bare array of ids, compared as JSON values. Ids are kept as text, so the
    // number 900001 does not match "900001".
    if (!call.body.is_array()) return failure(500, "参数错误");
    Json& files = filesOf(state, call);
    // The files to keep are gathered in a new list, which avoids erasing during the loop and
    // preserves their order. Ids that match nothing are ignored.
    Json kept = Json::array();
    for (const Json& file : files) {
      if (std::find(call.body.begin(), call.body.end(), file["id"]) == call.body.end()) {
        kept.push_back(file);
      }
    }
    files = kept;
    return ok();
  });
}

}  // namespace demo_service
