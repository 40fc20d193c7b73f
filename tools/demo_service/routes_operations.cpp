// Operations on phones and groups: root, reset, restart, model changes, renames, moves,
// group edits, app commands, scheduled restarts and clipboard histories.
#include <algorithm>
#include <cstdio>
#include <random>

#include "demo_data.h"
#include "demo_service.h"
#include "pod_control.h"

namespace demo_service {

namespace {

using Access = DemoService::Access;
using namespace std::chrono_literals;

// The caller's phones among `ids` (phone ids, or pod ids when `byPod`).
std::vector<Phone*> ownPhones(State& state, const Call& call, const std::vector<std::string>& ids,
                              bool byPod = false) {
  // Unknown ids and phones of other accounts are dropped silently. Callers therefore test for an
  // empty result, and a request that mixes good and bad ids goes on with the good ones. The order
  // of `ids` is kept, and an id given twice yields the same phone twice.
  const std::string owner = sessionAccount(state, call)->mobile;
  std::vector<Phone*> found;
  for (const std::string& id : ids) {
    Phone* phone = byPod ? state.phoneByPod(id) : state.phone(id);
    if (phone && phone->owner == owner) found.push_back(phone);
  }
  return found;
}

// The phone restarts: a moment after the answer the pod simulator takes it down for the
// restart time (DemoService passes it on), and its record says it is restarting until then.
void restart(State& state, Phone& phone) {
  // The downtime starts only after kRestartDelay, so the end is now + kRestartDelay +
  // kRestartTime. The queue entry and restartEnds share `down` and so agree on the same moment.
  const auto down = Clock::now() + kRestartDelay;
  // A phone that isn't served gets no entry for the simulator, yet its record still shows the
  // restart.
  if (phone.served) state.podRestarts.push_back({phone.record["cloudId"], down, kRestartTime});
  phone.restartEnds = down + kRestartTime;
  phone.record["cloudStatus"] = 2;
}

// Every model name of the brand lists.
std::vector<std::string> modelNames(const State& state) {
  // Flattens the brands into one list. A model's name is held under "brandName" of the inner
  // entry. Duplicates stay, so a model listed twice is twice as likely to be drawn by randomModel.
  std::vector<std::string> names;
  for (const Json& brand : state.brands["listPc"]) {
    for (const Json& model : brand["mobileBrandList"]) names.push_back(model["brandName"]);
  }
  return names;
}

// The generator is static, so it is seeded once and each call continues its sequence. Both bounds
// of the distribution are inclusive: three names give the indexes 0 to 2. The brand lists must
// hold at least one model.
std::string randomModel(const State& state) {
  static std::mt19937 generator{std::random_device{}()};
  const auto names = modelNames(state);
  return names[std::uniform_int_distribution<std::size_t>(0, names.size() - 1)(generator)];
}

// Returns the name of the first model whose "paasBrandId" equals the given text, or an empty
// string if there is none, which the caller has to check before using it as a model.
std::string modelOfBrand(const State& state, const std::string& paasBrandId) {
  for (const Json& brand : state.brands["listPc"]) {
    for (const Json& model : brand["mobileBrandList"]) {
      if (model["paasBrandId"] == paasBrandId) return model["brandName"];
    }
  }
  return {};
}

// Keeps "type" and "nickName" equal and leaves the user's own "name" alone. Each model change goes
// through here, so each also restarts the phone.
void setModel(State& state, Phone& phone, const std::string& model) {
  phone.record["type"] = model;
  phone.record["nickName"] = model;
  restart(state, phone);
}

// The common answer when ownPhones finds nothing.
Json noPhones() { return failure(500, "请选择设备"); }

// Derives "deviceNum" from the task's phone ids. It must be given the task held in the state,
// since a count written to a temporary copy would be lost.
Json taskPhoneCount(RestartTask& task) {
  task.record["deviceNum"] = static_cast<long long>(task.phoneIds.size());
  return ok();
}

// The scheduled-task mark follows the tasks.
void markScheduled(State& state) {
  // Clearing all marks first and setting them again from the tasks means a phone that is in two
  // tasks keeps its mark when one is deleted. Call this after tasks are added or removed, or the
  // marks go stale.
  for (Phone& phone : state.phones) phone.record["isMacro"] = 0;
  for (const RestartTask& task : state.restartTasks) {
    for (const std::string& id : task.phoneIds) {
      if (Phone* phone = state.phone(id)) phone->record["isMacro"] = 1;
    }
  }
}

// Checks and writes the timing of a scheduled restart, for new and existing tasks alike. The
// caller learns from the answer's "code" whether the record was filled.
Json interval(Json& record, const Call& call) {
  const auto number = [&](const char* key) {
    // The contains() test has to come first, because [] on a const Json needs an existing key. A
    // missing key gives null, which isn't an integer and so counts as 0, as does a number sent as
    // a string.
    const Json& v = call.body.is_object() && call.body.contains(key) ? call.body[key] : Json();
    return v.is_number_integer() ? v.get<long long>() : 0LL;
  };
  const long long hour = number("hour"), minute = number("minute"), second = number("second");
  // This test stands before the first write, so a refused interval leaves the record as it was.
  if (hour * 3600 + minute * 60 + second <= 0) return failure(500, "间隔时间不能为0");
  record["hourDate"] = hour;
  record["minuteDate"] = minute;
  record["secondDate"] = second;
  record["circulateNum"] = number("circulateNum");
  record["totalNum"] = number("circulateNum");
  record["updateDate"] = nowText();
  // The next run is counted from now, not from the former date: hour 1, minute 30, second 0 gives
  // 3600 + 1800 = 5400 seconds from this request.
  record["restartDate"] =
      timeText(Clock::now() + std::chrono::seconds(hour * 3600 + minute * 60 + second));
  return ok();
}

}  // namespace

void addDeviceOperationRoutes(DemoService& service) {
  service.add("POST", "/api/phone/rootBatchBody", Access::session,
              [](State& state, const Call& call) {
                const auto phones = ownPhones(state, call, call.bodyList("productIds"));
                if (phones.empty()) return noPhones();
                // Only the JSON value true turns root on; a missing "root", the number 1 or the
                // string "true" turns it off.
                const bool on = call.body.value("root", Json()) == true;
                for (Phone* phone : phones) {
                  phone->record["hasRoot"] = on ? 1 : 0;
                  restart(state, *phone);
                }
                return ok();
              });
  service.add("POST", "/api/phone/resetBatchBody", Access::session,
              [](State& state, const Call& call) {
                const auto phones = ownPhones(state, call, call.bodyList("productIds"));
                if (phones.empty()) return noPhones();
                for (Phone* phone : phones) {
                  phone->record["hasRoot"] = 0;
                  // The clipboard history is keyed by phone id and goes with the reset. Name,
                  // group and model stay as they are.
                  state.clipboards.erase(phone->record["id"].get<std::string>());
                  restart(state, *phone);
                }
                return ok();
              });
  service.add("POST", "/api/phone/restartBatchBody", Access::session,
              [](State& state, const Call& call) {
                const auto phones = ownPhones(state, call, call.bodyList("productIds"));
                if (phones.empty()) return noPhones();
                for (Phone* phone : phones) restart(state, *phone);
                return ok();
              });
  service.add("POST", "/api/phone/renewPhoneBatchBody", Access::session,
              [](State& state, const Call& call) {
                // The ids are first read as pod ids, and as phone ids only if not one of them
                // matched. In a mixed list a single pod match therefore leaves the phone ids
                // unused.
                auto phones = ownPhones(state, call, call.bodyList("productIds"), true);
                if (phones.empty()) phones = ownPhones(state, call, call.bodyList("productIds"));
                if (phones.empty()) return noPhones();
                // Draws separately for each phone, so two phones may differ and one may get the
                // model it already has.
                for (Phone* phone : phones) setModel(state, *phone, randomModel(state));
                return ok();
              });
  service.add("GET", "/api/userProduct/cloud/lumo/randomMobile", Access::session,
              [](State& state, const Call& call) {
                // The model is looked up before the phones, so an unknown brand id is refused
                // without restarting anything.
                const std::string model = modelOfBrand(state, call.text("brandId"));
                if (model.empty()) return failure(500, "机型不存在");
                const auto phones = ownPhones(state, call, commaSplit(call.text("podIds")), true);
                if (phones.empty()) return noPhones();
                for (Phone* phone : phones) setModel(state, *phone, model);
                return ok();
              });
  service.add("POST", "/api/userProduct/bd/replaceMobile", Access::session,
              [](State& state, const Call& call) {
                const auto phones = ownPhones(state, call, call.bodyList("upIds"));
                if (phones.empty()) return noPhones();
                const bool manual = call.bodyText("setUpType") == "0";
                const std::string given = call.bodyText("model");
                if (manual && given.empty()) return failure(500, "请输入机型");
                // Drawn once before the loop, so that all phones can share it.
                const std::string same = randomModel(state);
                const bool different = call.bodyText("modelType") == "1";
                for (Phone* phone : phones) {
                  // Manual setup gives each phone the typed model. Otherwise "modelType" "1" draws
                  // anew per phone, and other values use the shared draw: two phones get two draws
                  // in the first case and one common model in the second.
                  setModel(state, *phone, manual ? given : different ? randomModel(state) : same);
                }
                return ok();
              });
  service.add("POST", "/api/mobileGroup/move", Access::session, [](State& state, const Call& call) {
    const std::string target = call.text("userMobileGroupId");
    const Group* group = state.group(target);
    // The target must belong to the caller too, or phones could end up in a group their owner
    // can't list.
    if (!group || group->owner != sessionAccount(state, call)->mobile) {
      return failure(500, "分组不存在");
    }
    const auto phones = ownPhones(state, call, call.list("userProductIds"));
    if (phones.empty()) return noPhones();
    // No counter needs updating here, because groupList counts the phones of a group whenever it
    // is asked.
    for (Phone* phone : phones) phone->record["groupId"] = target;
    return ok();
  });
  service.add("PUT", "/api/userProduct", Access::session, [](State& state, const Call& call) {
    const auto phones = ownPhones(state, call, {call.text("id")});
    const std::string name = call.text("name");
    if (phones.empty()) return noPhones();
    if (name.empty()) return failure(500, "名称不能为空");
    // front() relies on the empty check above. With a single id in the request there is one phone
    // at most.
    phones.front()->record["name"] = name;
    return ok();
  });
  service.add("GET", "/api/phone/newPhone3", Access::session, [](State& state, const Call& call) {
    const auto phones = ownPhones(state, call, {call.text("productId")});
    if (phones.empty()) return noPhones();
    Phone& phone = *phones.front();
    // The phone gets a new "code" but keeps its "id" and "cloudId", so tasks, clipboard histories
    // and pod lookups that use those still find it.
    phone.record["code"] = "VY" + state.newId();
    // The flag survives only with ipTransfer "1"; leaving the parameter out clears it.
    if (call.text("ipTransfer") != "1") phone.record["isBindIp"] = 0;
    restart(state, phone);
    return ok();
  });
  service.add("POST", "/api/userProduct/exec", Access::session, [](State& state, const Call& call) {
    if (ownPhones(state, call, call.bodyList("upIds")).empty()) return noPhones();
    // Records the request body whole, so these entries can have a different shape from the
    // codeList, command and time entries that /api/phone/command adds to the same list.
    state.appCommands.push_back(call.body);
    return ok();
  });
  service.add(
      "POST", "/api/userProduct/update/name", Access::session, [](State& state, const Call& call) {
        const auto phones = ownPhones(state, call, call.bodyList("upIds"));
        if (phones.empty()) return noPhones();
        const std::string prefix = call.bodyText("name");
        // A start number or digit count that is missing or not an integer falls back to 1.
        long long serial = call.body.value("initialSize", Json(1)).is_number_integer()
                               ? call.body["initialSize"].get<long long>()
                               : 1;
        const int digits = call.body.value("serialNumberDigit", Json(1)).is_number_integer()
                               ? call.body["serialNumberDigit"].get<int>()
                               : 1;
        for (Phone* phone : phones) {
          char number[32];
          // The width is held to 1 to 5 and is only a minimum: prefix "A", start 9 and three
          // digits give A009, then A010, while a longer number is printed in full. The buffer has
          // room for the longest long long. Numbers follow the order of the ids found, so a
          // skipped id leaves no gap.
          std::snprintf(number, sizeof number, "%0*lld", std::clamp(digits, 1, 5), serial++);
          phone->record["name"] = prefix + number;
        }
        return ok();
      });
  service.add("POST", "/api/mobileGroup/save", Access::session, [](State& state, const Call& call) {
    const Account* account = sessionAccount(state, call);
    const std::string name = call.bodyText("name");
    // size() counts bytes, not characters: at three UTF-8 bytes each, 32 Chinese characters fill
    // the 96.
    if (name.empty() || name.size() > 96) return failure(500, "分组名称不合法");
    // A new group goes behind the caller's others: sorts 1 and 4 give 5, and the gap isn't reused.
    // Without any integer sort it starts at 1.
    long long last = 0;
    for (const Group& g : state.groups) {
      if (g.owner == account->mobile && g.record["sort"].is_number_integer()) {
        last = std::max(last, g.record["sort"].get<long long>());
      }
    }
    state.groups.push_back(
        {groupRecord(state.newId(), name, account->userId, last + 1, false), account->mobile});
    return ok();
  });
  service.add("POST", "/api/mobileGroup/remove/", Access::session,
              [](State& state, const Call& call) {
                const std::string owner = sessionAccount(state, call)->mobile;
                const std::string id = call.bodyText("id");
                for (auto it = state.groups.begin(); it != state.groups.end(); ++it) {
                  if (it->owner != owner || it->record["id"] != id) continue;
                  // Mind the sense of this field: 0 marks the default group, which has to stay
                  // because it takes in the phones of removed groups.
                  if (it->record["isDefault"] == 0) return failure(500, "默认分组不能删除");
                  // Erasing invalidates `it`, which is fine only because the handler returns
                  // before the loop could advance it.
                  state.groups.erase(it);
                  const Json fallback = state.defaultGroup(owner).record["id"];
                  // Moves the caller's phones out of the removed group; otherwise their "groupId"
                  // would name a group that no longer exists and no group's count would include
                  // them.
                  for (Phone& phone : state.phones) {
                    if (phone.owner == owner && phone.record["groupId"] == id) {
                      phone.record["groupId"] = fallback;
                    }
                  }
                  return ok();
                }
                return failure(500, "分组不存在");
              });
  service.add("POST", "/api/mobileGroup/edit", Access::session, [](State& state, const Call& call) {
    Group* group = state.group(call.bodyText("id"));
    const std::string name = call.bodyText("name");
    // The null test must come first, as the owner is read through the same pointer.
    if (!group || group->owner != sessionAccount(state, call)->mobile) {
      return failure(500, "分组不存在");
    }
    if (name.empty()) return failure(500, "分组名称不合法");
    group->record["name"] = name;
    return ok();
  });
  service.add("POST", "/api/userProduct/custom/restart", Access::session,
              [](State& state, const Call& call) {
                const Account* account = sessionAccount(state, call);
                const auto phones = ownPhones(state, call, call.bodyList("userProductIds"));
                if (phones.empty()) return noPhones();
                RestartTask task;
                task.owner = account->mobile;
                for (Phone* phone : phones) task.phoneIds.push_back(phone->record["id"]);
                task.record = Json{{"id", state.newId()},
                                   {"userId", account->userId},
                                   {"status", 1},
                                   {"restartDate", nullptr},
                                   {"createDate", nowText()},
                                   {"updateDate", nullptr},
                                   {"batchNumber", "CQ" + state.newId()},
                                   {"count", 0},
                                   {"totalNum", 0},
                                   {"circulateNum", 0},
                                   {"deviceNum", 0},
                                   {"hourDate", 0},
                                   {"minuteDate", 0},
                                   {"secondDate", 0}};
                // The interval is checked while the task is still local, so a refused one leaves
                // no task behind and no phone marked.
                Json answer = interval(task.record, call);
                if (answer["code"] != 200) return answer;
                state.restartTasks.push_back(std::move(task));
                // Marks are rebuilt from the stored tasks, so the task has to be in the list by
                // now.
                markScheduled(state);
                // Uses back() because `task` has been moved from and the stored record is the one
                // to update.
                return taskPhoneCount(state.restartTasks.back());
              });
  service.add("POST", "/api/userProduct/update/custom/restart", Access::session,
              [](State& state, const Call& call) {
                const std::string owner = sessionAccount(state, call)->mobile;
                for (RestartTask& task : state.restartTasks) {
                  if (task.owner == owner && task.record["id"] == call.bodyText("id")) {
                    // Only the timing changes here. The task keeps its phones, so the marks and
                    // "deviceNum" remain right.
                    return interval(task.record, call);
                  }
                }
                return failure(500, "任务不存在");
              });
  service.add("GET", "/api/phone/cloud/paste", Access::session, [](State& state, const Call& call) {
    Json entries = Json::array();
    for (Phone* phone : ownPhones(state, call, commaSplit(call.text("productIds")))) {
      // find() is used so that reading a phone without a history doesn't create an empty one.
      // Histories of several phones are joined in the order of the requested ids.
      const auto found = state.clipboards.find(phone->record["id"]);
      if (found == state.clipboards.end()) continue;
      for (const Json& entry : found->second) entries.push_back(entry);
    }
    return ok(entries);
  });

  // Scheduled-restart lists.
  service.add("GET", "/api/userProduct/custom/restart/list/v2", Access::session,
              [](State& state, const Call& call) {
                const std::string owner = sessionAccount(state, call)->mobile;
                Json list = Json::array();
                for (const RestartTask& task : state.restartTasks) {
                  if (task.owner == owner) list.push_back(task.record);
                }
                return ok(list);
              });
  service.add("POST", "/api/userProduct/delete/custom/macro", Access::session,
              [](State& state, const Call& call) {
                const std::string owner = sessionAccount(state, call)->mobile;
                const auto ids = call.bodyList("ids");
                // Ids that are unknown or belong to another account match nothing, and the answer
                // is still ok.
                std::erase_if(state.restartTasks, [&](const RestartTask& task) {
                  return task.owner == owner &&
                         std::find(ids.begin(), ids.end(), task.record["id"]) != ids.end();
                });
                // Needed after the removal: phones that were only in deleted tasks lose their
                // mark, the others get it back.
                markScheduled(state);
                return ok();
              });
  service.add("GET", "/api/userProduct/custom/restart/userProductList", Access::session,
              [](State& state, const Call& call) {
                const std::string owner = sessionAccount(state, call)->mobile;
                Json phones = Json::array();
                for (const RestartTask& task : state.restartTasks) {
                  if (task.owner != owner || task.record["id"] != call.text("macroId")) continue;
                  for (const std::string& id : task.phoneIds) {
                    // Name and code are read from the phone now, not saved with the task, so a
                    // rename shows at once. An id whose phone is gone is skipped.
                    if (const Phone* phone = state.phone(id)) {
                      phones.push_back(Json{{"id", id},
                                            {"upIcon", state.pictures + "phone.png"},
                                            {"upName", phone->record["name"]},
                                            {"upCode", phone->record["code"]}});
                    }
                  }
                }
                return paged(phones, call.number("pageNum", 1), call.number("pageSize", 10));
              });
}

}  // namespace demo_service
