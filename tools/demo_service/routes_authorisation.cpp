// Lending phones to another account and transferring them, with their records.
#include <algorithm>

#include "demo_data.h"
#include "demo_service.h"

namespace demo_service {

namespace {

using Access = DemoService::Access;

// The loan never outlasts the rental: asking for 48 hours on a phone with 30 left gives an end 30
// hours from now. The hours passed on to the record stay the 48 asked for.
Json authorisation(State& state, const Account& from, const Account& to, const Phone& phone,
                   long long hours) {
  const auto now = Clock::now();
  auto end = now + std::chrono::hours(hours);
  const auto rentalEnd = parseTime(phone.record["endTime"]);
  if (end > rentalEnd) end = rentalEnd;
  return authRecord(state.newId(), from, to, phone.record, now, end, hours);
}

// The receiving account named by its mobile number or user id.
Account* receiver(State& state, const std::string& key) {
  // The mobile number is the map's key, so it is tried first and wins over an equal user id; the
  // user id needs a walk through the accounts. The pointer stays good when other accounts are
  // added, as map nodes do not move.
  if (Account* byMobile = state.account(key)) return byMobile;
  for (auto& [mobile, account] : state.accounts) {
    if (account.userId == key) return &account;
  }
  return nullptr;
}

// Closes a loan record and frees its phone. Callers check first that the status is 1; nothing here
// stops a second call from overwriting the return time.
void endAuthorisation(State& state, Json& record) {
  record["status"] = -1;
  record["repayTime"] = nowText();
  Phone* phone = state.phone(record["productId"]);
  // The record is already closed at this point, so a loan whose phone no longer exists still ends.
  if (!phone) return;
  // A borrowed phone goes back to its lender's list.
  if (phone->record["authType"] == 2) phone->owner = record["authMobile"];
  // Back to 0, the one value with which the phone can be lent or transferred again.
  phone->record["authType"] = 0;
  phone->record["isAuthorizedOperate"] = 1;
}

}  // namespace

// Each handler takes the caller's account from the session and uses it without a null test, so a
// route added here needs Access::session. Through the phone's authType, lending and transferring
// exclude each other: both demand 0, and lending sets 1.
void addAuthorisationRoutes(DemoService& service) {
  service.add("POST", "/api/userProduct/authorize", Access::session,
              [](State& state, const Call& call) {
                Account* me = sessionAccount(state, call);
                if (call.text("code") != me->securityCode) return failure(500, "安全码错误");
                Account* to = receiver(state, call.text("mobile"));
                if (!to || to == me) return failure(500, "被授权账号不存在");
                const long long residue = call.number("isResidue", 0);
                // With isResidue 1 the loan is to run for the rest of the rental: 8760 hours are
                // asked for, and authorisation() cuts the end back to the rental's end when that
                // comes sooner.
                const long long hours = residue == 1 ? 24 * 365 : call.number("hour", 0);
                if (hours < 24) return failure(500, "授权时长总计不能低于24小时");
                // Phones are first collected and checked, then changed in a second loop, so one
                // unsuitable id refuses the call before any phone is marked as lent.
                std::vector<Phone*> phones;
                for (const std::string& id : call.list("productIds")) {
                  Phone* phone = state.phone(id);
                  if (!phone || phone->owner != me->mobile || phone->record["authType"] != 0) {
                    return failure(500, "设备不可授权");
                  }
                  phones.push_back(phone);
                }
                // An empty id list passes the loop above without a failure, hence the separate
                // test.
                if (phones.empty()) return failure(500, "请选择授权设备");
                for (Phone* phone : phones) {
                  phone->record["authType"] = 1;
                  state.authRecords.push_back(authorisation(state, *me, *to, *phone, hours));
                }
                return ok();
              });
  service.add("POST", "/api/userProduct/authorizeTime", Access::session,
              [](State& state, const Call& call) {
                const Account* me = sessionAccount(state, call);
                if (!call.body.is_array()) return failure(500, "参数错误");
                for (const Json& item : call.body) {
                  if (!item.is_object() || !item.contains("authId")) continue;
                  for (Json& record : state.authRecords) {
                    // Only the lender can move the end of a loan. Items naming an unknown record
                    // or someone else's are passed over without an error.
                    if (record["id"] != item["authId"] || record["authMobile"] != me->mobile) {
                      continue;
                    }
                    // A time that is missing or not an integer counts as 0 hours, so the text "24"
                    // adds nothing.
                    const long long hours = item.value("time", Json(0)).is_number_integer()
                                                ? item["time"].get<long long>()
                                                : 0;
                    // Hours are added to the loan's present end, not to now: an end at noon on the
                    // 10th plus 24 gives noon on the 11th. Reaching authEndTime exactly is
                    // allowed, passing it is not.
                    const auto end = parseTime(record["endTime"]) + std::chrono::hours(hours);
                    if (end > parseTime(record["authEndTime"]))
                      return failure(500, "超出设备剩余时长");
                    record["endTime"] = timeText(end);
                    record["hour"] = record["hour"].get<long long>() + hours;
                  }
                }
                return ok();
              });
  service.add("POST", "/api/userProduct/cancelAuthorizeBatch", Access::session,
              [](State& state, const Call& call) {
                const Account* me = sessionAccount(state, call);
                const auto ids = call.bodyList("authIds");
                for (Json& record : state.authRecords) {
                  // Lender and borrower may each end a loan. The status test below matters because
                  // the phone may have been lent again since: ending an old record twice would
                  // free it in the middle of the new loan.
                  const bool mine =
                      record["authMobile"] == me->mobile || record["authedMobile"] == me->mobile;
                  if (mine && record["status"] == 1 &&
                      std::find(ids.begin(), ids.end(), record["id"]) != ids.end()) {
                    endAuthorisation(state, record);
                  }
                }
                return ok();
              });
  service.add(
      "POST", "/api/userProduct/cancelAll", Access::session, [](State& state, const Call& call) {
        const Account* me = sessionAccount(state, call);
        // Type "1" ends what the caller has lent; any other value, or none, ends what the caller
        // has borrowed.
        const bool given = call.bodyText("type") == "1";
        for (Json& record : state.authRecords) {
          const bool match =
              given ? record["authMobile"] == me->mobile : record["authedMobile"] == me->mobile;
          if (match && record["status"] == 1) endAuthorisation(state, record);
        }
        return ok();
      });
  service.add("GET", "/api/userProduct/authorizeRecordV2PC", Access::session,
              [](State& state, const Call& call) {
                const Account* me = sessionAccount(state, call);
                // The default is the other way round from cancelAll: only "2" selects borrowed
                // phones, and a missing type lists the lent ones.
                const bool given = call.text("type") != "2";
                const long long status = call.number("status", 1);
                const std::string filter = call.text("filterKey");
                Json chosen = Json::array();
                // New records are appended, so walking backwards puts the latest first.
                for (auto it = state.authRecords.rbegin(); it != state.authRecords.rend(); ++it) {
                  const Json& r = *it;
                  if ((given ? r["authMobile"] : r["authedMobile"]) != me->mobile) continue;
                  // Status 1 lists running loans and any other value lists all that are not
                  // running, so 0 and -1 give the same answer.
                  if ((status == 1) != (r["status"] == 1)) continue;
                  const auto contains = [&](const char* key) {
                    // The type is tested first because get<std::string>() throws on a null or a
                    // number; such a field just does not match.
                    return r[key].is_string() &&
                           r[key].get<std::string>().find(filter) != std::string::npos;
                  };
                  if (!filter.empty() && !contains("productName") && !contains("authedMobile") &&
                      !contains("authMobile")) {
                    continue;
                  }
                  chosen.push_back(r);
                }
                return paged(chosen, call.number("pageNum", 1), call.number("pageSize", 10));
              });

  service.add("POST", "/api/userProduct/shift", Access::session,
              [](State& state, const Call& call) {
                Account* me = sessionAccount(state, call);
                if (call.bodyText("code") != me->securityCode) return failure(500, "安全码错误");
                Account* to = receiver(state, call.bodyText("mobile"));
                if (!to || to == me) return failure(500, "接收账号不存在");
                // As with lending, all phones are checked before the first one changes hands.
                std::vector<Phone*> phones;
                for (const std::string& id : call.bodyList("upIds")) {
                  Phone* phone = state.phone(id);
                  if (!phone || phone->owner != me->mobile || phone->record["authType"] != 0) {
                    return failure(500, "设备不可转移");
                  }
                  phones.push_back(phone);
                }
                if (phones.empty()) return failure(500, "请选择转移设备");
                Transfer transfer;
                transfer.owner = me->mobile;
                transfer.phones = Json::array();
                std::string ids;
                // The receiver's default group is made here if missing. Its id is copied, so it
                // does not depend on the reference into groups.
                const Json target = state.defaultGroup(to->mobile).record["id"];
                for (Phone* phone : phones) {
                  // Builds a comma-separated list: phones 900001 and 900002 give "900001,900002".
                  ids += (ids.empty() ? "" : ",") + phone->record["id"].get<std::string>();
                  transfer.phones.push_back(Json{{"id", phone->record["id"]},
                                                 {"upIcon", nullptr},
                                                 {"upName", phone->record["name"]},
                                                 {"upCode", phone->record["code"]}});
                  phone->owner = to->mobile;
                  phone->record["userId"] = to->userId;
                  phone->record["groupId"] = target;
                  phone->record["shiftTime"] = nowText();
                  // The bound IP stays only when ipTransfer is "1"; a missing value clears it. The
                  // root flag works the other way and is cleared only on an explicit reset of "1".
                  if (call.bodyText("ipTransfer") != "1") phone->record["isBindIp"] = 0;
                  if (call.bodyText("reset") == "1") phone->record["hasRoot"] = 0;
                }
                // newId() runs twice, so the two numbers differ: an id of 900005 goes with the
                // shiftNo ZY900006.
                transfer.record = Json{{"id", state.newId()},
                                       {"shiftNo", "ZY" + state.newId()},
                                       {"userId", me->userId},
                                       {"shiftUserId", to->userId},
                                       {"cloudCount", static_cast<long long>(phones.size())},
                                       {"upIds", ids},
                                       {"createTime", nowText()},
                                       {"shiftMobile", to->mobile}};
                state.transfers.push_back(std::move(transfer));
                return ok();
              });
  service.add("GET", "/api/userProduct/shift/page", Access::session,
              [](State& state, const Call& call) {
                const std::string owner = sessionAccount(state, call)->mobile;
                Json list = Json::array();
                for (auto it = state.transfers.rbegin(); it != state.transfers.rend(); ++it) {
                  if (it->owner == owner) list.push_back(it->record);
                }
                Json answer = paged(list, call.number("pageNum", 1), call.number("pageSize", 10));
                answer["rows"] = nullptr;
                return answer;
              });
  service.add(
      "GET", "/api/userProduct/shift/detail/page", Access::session,
      [](State& state, const Call& call) {
        const std::string owner = sessionAccount(state, call)->mobile;
        for (const Transfer& transfer : state.transfers) {
          // The owner is part of the match, so the id of another account's transfer ends in the
          // empty page below, like an unknown one.
          if (transfer.owner == owner && transfer.record["id"] == call.text("cloudShiftId")) {
            // Works on a copy: the picture address is filled in for this answer only, and the kept
            // transfer retains its null icon.
            Json phones = transfer.phones;
            for (Json& phone : phones) phone["upIcon"] = state.pictures + "phone.png";
            return paged(phones, call.number("pageNum", 1), call.number("pageSize", 10));
          }
        }
        return paged(Json::array(), 1, 10);
      });
}

}  // namespace demo_service
