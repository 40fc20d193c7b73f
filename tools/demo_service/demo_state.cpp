/*
 * Looks up accounts, phones and groups in the service's shared state and brings time-dependent
 * fields up to date. Lookups return pointers into the containers, null when nothing matches; those
 * into the vectors hold only until that vector grows. There is no timer here: a restart ends when
 * settle is next called.
 */
#include "demo_state.h"

#include "demo_data.h"

namespace demo_service {

Account* State::account(const std::string& mobile) {
  const auto found = accounts.find(mobile);
  return found == accounts.end() ? nullptr : &found->second;
}

Phone* State::phone(const std::string& id) {
  for (Phone& p : phones) {
    if (p.record["id"] == id) return &p;
  }
  return nullptr;
}

Phone* State::phoneByPod(const std::string& podId) {
  for (Phone& p : phones) {
    if (p.record["cloudId"] == podId) return &p;
  }
  return nullptr;
}

Group* State::group(const std::string& id) {
  for (Group& g : groups) {
    if (g.record["id"] == id) return &g;
  }
  return nullptr;
}

// An isDefault of 0 is what marks a default group. The reference points into groups, so copy what
// you need before another group is added.
Group& State::defaultGroup(const std::string& owner) {
  for (Group& g : groups) {
    if (g.owner == owner && g.record["isDefault"] == 0) return g;
  }
  const Account* who = account(owner);
  groups.push_back({groupRecord(newId(), "默认分组", who ? who->userId : "", 0, true), owner});
  return groups.back();
}

void State::settle() {
  const auto now = Clock::now();
  const std::string nowTextValue = timeText(now);
  for (Phone& p : phones) {
    if (p.restartEnds && *p.restartEnds <= now) {
      p.restartEnds.reset();
      p.record["cloudStatus"] = 1;
    }
    p.record["now"] = nowTextValue;
  }
}

}  // namespace demo_service
