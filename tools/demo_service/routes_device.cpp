// Phone lists, groups, connection data, promotions and model lists.
#include <algorithm>

#include "demo_service.h"

namespace demo_service {

namespace {

using Access = DemoService::Access;

// Orders records by their integer "sort". A null or other non-integer value counts as 1LL << 40,
// about 1.1e12, so such records go behind those with ordinary positions. The key itself must be in
// the record, because [] on a const Json needs it to exist.
bool sortKey(const Json& a, const Json& b) {
  const auto key = [](const Json& r) {
    return r["sort"].is_number_integer() ? r["sort"].get<long long>() : 1LL << 40;
  };
  return key(a) < key(b);
}

// Works on copies: the phone count is worked out anew on each call and put only into the returned
// record, so the stored group never holds a stale number. An empty `onlyId` selects all groups of
// the owner.
Json groupList(State& state, const std::string& owner, const std::string& onlyId) {
  Json list = Json::array();
  for (const Group& group : state.groups) {
    if (group.owner != owner || (!onlyId.empty() && group.record["id"] != onlyId)) continue;
    Json record = group.record;
    long long count = 0;
    for (const Phone& phone : state.phones) {
      if (phone.owner == owner && phone.record["groupId"] == record["id"]) ++count;
    }
    record["userProductCount"] = count;
    list.push_back(record);
  }
  // The stable sort keeps groups with equal or no usable "sort" in the order in which the state
  // holds them.
  std::stable_sort(list.begin(), list.end(), sortKey);
  return list;
}

// Applies [{id, sort}] to records found by `find`.
template <typename Find>
Json saveOrder(const Json& order, Find find) {
  if (!order.is_array()) return failure(500, "参数错误");
  // Entries are applied one by one. Malformed ones and ids that `find` turns down are skipped
  // without an error, so the answer is ok even if nothing changed. If an id comes twice, the later
  // entry wins.
  for (const Json& entry : order) {
    if (!entry.is_object() || !entry.contains("id") || !entry.contains("sort")) continue;
    const Json& id = entry["id"];
    // Ids may arrive as strings or numbers: "7" is used as it is, while 7 becomes the text "7"
    // through dump(), so both find the same record.
    if (Json* record = find(id.is_string() ? id.get<std::string>() : id.dump())) {
      // at() replaces an existing field and throws if there is none, so it can't add one. The
      // value is stored unchecked; a non-integer makes the record sort last through sortKey.
      record->at("sort") = entry["sort"];
    }
  }
  return ok();
}

}  // namespace

void addDeviceRoutes(DemoService& service) {
  service.add("GET", "/api/userProduct/rewShiftList", Access::session,
              [](State& state, const Call& call) {
                const std::string owner = sessionAccount(state, call)->mobile;
                const std::string groupId = call.text("groupId");
                Json list = Json::array();
                for (const Phone& phone : state.phones) {
                  if (phone.owner != owner) continue;
                  // Without a groupId the list covers all of the caller's phones.
                  if (!groupId.empty() && phone.record["groupId"] != groupId) continue;
                  list.push_back(phone.record);
                }
                std::stable_sort(list.begin(), list.end(), sortKey);
                return ok(list);
              });
  service.add("GET", "/api/mobileGroup/list", Access::session, [](State& state, const Call& call) {
    Json list = groupList(state, sessionAccount(state, call)->mobile, call.text("id"));
    // "total" is taken after the id filter, so it matches the length of "data" and not the number
    // of groups the caller owns.
    Json answer{{"total", static_cast<long long>(list.size())},
                {"data", list},
                {"rows", nullptr},
                {"code", 200},
                {"msg", "success"}};
    return answer;
  });
  service.add("POST", "/api/userProduct/update/sort", Access::session,
              [](State& state, const Call& call) {
                const std::string owner = sessionAccount(state, call)->mobile;
                // Returning null for a phone of another account makes saveOrder pass over it, just
                // like an unknown id. The captured references are good because saveOrder finishes
                // before the handler returns.
                return saveOrder(call.body, [&](const std::string& id) -> Json* {
                  Phone* phone = state.phone(id);
                  return phone && phone->owner == owner ? &phone->record : nullptr;
                });
              });
  service.add("POST", "/api/mobileGroup/update/sort", Access::session,
              [](State& state, const Call& call) {
                const std::string owner = sessionAccount(state, call)->mobile;
                return saveOrder(call.body, [&](const std::string& id) -> Json* {
                  Group* group = state.group(id);
                  return group && group->owner == owner ? &group->record : nullptr;
                });
              });
  service.add("POST", "/api/phone/connect/phone/yhBatchV2", Access::session,
              [](State& state, const Call& call) {
                const std::string owner = sessionAccount(state, call)->mobile;
                Json entries = Json::array();
                // Unknown and foreign ids are left out, so the answer can be shorter than the
                // request: entries have to be matched by "upId", not by position.
                for (const std::string& id : call.bodyList("upIds")) {
                  const Phone* phone = state.phone(id);
                  if (!phone || phone->owner != owner) continue;
                  // The address and port are the same for each phone; what tells the entries apart
                  // is "upId", "cmNo" and the phone's own token in "sessionId".
                  const Json endpoint{{"controlIp", "127.0.0.1"}, {"controlPort", state.podPort}};
                  // Json::array spells out the one-element lists, since plain braces around a
                  // single Json may be taken as a copy of it instead of an array.
                  const Json control{{"controlInfoList", Json::array({endpoint})}};
                  entries.push_back(Json{
                      {"upId", id},
                      {"cmNo", phone->record["cloudId"]},
                      {"resultInfo",
                       {{"sessionId", phone->podToken}, {"controlList", Json::array({control})}}}});
                }
                return ok(entries);
              });
  service.add("POST", "/api/phone/command", Access::session, [](State& state, const Call& call) {
    // The command is only recorded with its time, not carried out here. A body without "codeList"
    // is recorded with an empty list.
    state.appCommands.push_back(Json{{"codeList", call.body.value("codeList", Json::array())},
                                     {"command", call.bodyText("command")},
                                     {"time", nowText()}});
    return ok();
  });
  // No running promotion: the promotion task has nothing to pop up.
  service.add("POST", "/api/sys/activity/v2/queryPictureList", Access::session,
              [](State&, const Call&) { return ok(Json::array()); });
  service.add("POST", "/api/sys/activity/v2/queryActivityV2List", Access::session,
              [](State&, const Call& call) {
                // A fixed activity for whatever code is asked: the caller's "activityCode" comes
                // back as "mark".
                return ok(Json::array({Json{{"jumpUrl", "http://127.0.0.1/activity"},
                                            {"mark", call.bodyText("activityCode")},
                                            {"activitySkuIds", "2130,2230"}}}));
              });
  // One handler serves both routes below, so a change to its answer reaches both.
  const auto brandList = [](State& state, const Call&) {
    return Json{{"msg", "success"}, {"code", 200}, {"data", state.brands["listPc"]}};
  };
  service.add("GET", "/api/mobileBrand/lumo/listPc", Access::session, brandList);
  service.add("GET", "/api/userProduct/selectPodProperty", Access::session, brandList);
  service.add("GET", "/api/mobileBrand/bd/list", Access::session,
              [](State& state, const Call&) { return ok(state.brands["manufacturers"]); });
  service.add("GET", "/api/mobileBrand/lumo/list", Access::session,
              [](State& state, const Call&) { return ok(state.brands["random"]); });
}

}  // namespace demo_service
