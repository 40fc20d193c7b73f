// Accounts: log-in (password, code, second verification), registration, passwords, e-mail,
// security code, trusted devices, login events and help texts.
#include <cstdio>

#include "demo_data.h"
#include "demo_service.h"

namespace demo_service {

namespace {

using Access = DemoService::Access;

// Built once and returned by copy, so a wrong code gets the same answer from log-in by code,
// registration, second verification, password recovery and the withCode routes.
const Json kCodeWrong = failure(500, "验证码错误");

// The comparison is with one constant, so the result depends neither on the account nor on whether
// a code was requested first.
bool codeMatches(const std::string& code) { return code == kFixedCode; }

// The id fills both id and userNo, and the nick fills both userName and userNick. updateTime is
// the moment of the call, so two reads of an unchanged account can differ. The password and the
// security code are left out.
Json userRecord(const Account& account) {
  return Json{{"id", account.userId},
              {"userNo", account.userId},
              {"createTime", "2026-01-01 00:00:00"},
              {"updateTime", nowText()},
              {"userName", account.nick},
              {"userIcon", nullptr},
              {"mobile", account.mobile},
              {"userNick", account.nick},
              {"email", account.email},
              {"birthday", nullptr},
              {"address", nullptr},
              {"gender", 0},
              {"inviter", nullptr},
              {"wechat", nullptr},
              {"qq", nullptr},
              {"weibo", nullptr},
              {"status", 1},
              {"redEnvelope", 0},
              {"coupons", 0},
              {"integral", "0"},
              {"isCheckEmail", account.isCheckEmail},
              {"secondVerifyStatus", account.secondVerifyStatus}};
}

// Login event types of the login-event log.
constexpr int kLogin = 1;
// Written by the log-out route only. A session that startSession displaces gets no log-out event.
constexpr int kLogout = 2;

// Puts the event at the front, so the log reads newest first and the log-event route can page
// through it without sorting.
void recordEvent(State& state, const std::string& mobile, int loginType) {
  Json& events = state.loginEvents[mobile];
  // operator[] creates a null entry for a number seen for the first time, and insert on a null
  // value would throw.
  if (!events.is_array()) events = Json::array();
  events.insert(events.begin(), Json{{"loginType", loginType},
                                     {"ipAddr", "127.0.0.1"},
                                     {"mac", "00:00:00:00:00:00"},
                                     {"os", "Linux"},
                                     {"createTime", isoTime(Clock::now())}});
}

// The machine a call comes from, as the trusted-device list names it.
std::string machineOf(const Call& call) {
  // recordDeviceLogin and the log-out route both name the machine through this function; with
  // different names a log-out would not find its device. Calls without a device id share the one
  // entry "THIS-PC".
  return call.deviceId.empty() ? "THIS-PC" : call.deviceId;
}

// The account's log-in on this machine: the machine becomes (or stays) a trusted device, online,
// with this log-in as its latest activity.
void recordDeviceLogin(State& state, const Account& account, const Call& call) {
  // A reference, so that the changes below land in the stored list and not in a copy.
  Json& devices = state.loginDevices[account.mobile];
  if (!devices.is_array()) devices = Json::array();
  const std::string deviceNo = machineOf(call);
  const std::string now = isoTime(Clock::now());
  Json* device = nullptr;
  for (Json& known : devices) {
    // No break is needed: an entry is added here only after this search found none, so a deviceNo
    // occurs once per account.
    if (known["deviceNo"] == deviceNo) device = &known;
  }
  if (device == nullptr) {
    devices.insert(devices.begin(), Json{{"id", state.newId()},
                                         {"deviceNo", deviceNo},
                                         {"deviceName", "本机"},
                                         {"clientType", 5},
                                         {"isOnLine", 1},
                                         {"createTime", now},
                                         {"lastTime", now},
                                         {"lastProvince", "本地"},
                                         {"lastCity", "回环"}});
    // Taken after the insert, which may move the array's elements; the new entry is the first one.
    device = &devices.front();
  }
  (*device)["lastTime"] = now;
  (*device)["isOnLine"] = 1;
  // Keyed by the id of the entry and not by deviceNo, because two accounts can log in on the same
  // machine and each has its own history. The id has to be a JSON string, or get would throw.
  Json& logins = state.deviceLogins[(*device)["id"].get<std::string>()];
  if (!logins.is_array()) logins = Json::array();
  logins.insert(logins.begin(), Json{{"province", (*device)["lastProvince"]},
                                     {"city", (*device)["lastCity"]},
                                     {"createTime", now}});
}

// A new session for the account: one per account, so a log-in elsewhere takes an older
// session offline.
Json startSession(State& state, Account& account, const Call& call) {
  // Erasing invalidates the iterator, so the loop goes on from the one erase returns and steps
  // forward itself only past other accounts' sessions.
  for (auto it = state.sessions.begin(); it != state.sessions.end();) {
    if (it->second != account.mobile) {
      ++it;
      continue;
    }
    // Noted before the erase, which destroys the key. The set keeps a displaced token apart from
    // one that was never issued or was logged out.
    state.replacedSessions.insert(it->first);
    it = state.sessions.erase(it);
  }
  // Created after the loop, which would otherwise remove the new session along with the older
  // ones.
  const std::string token = "demo-" + randomHex(16);
  state.sessions[token] = account.mobile;
  recordEvent(state, account.mobile, kLogin);
  recordDeviceLogin(state, account, call);
  return ok(Json{{"token", token}, {"isWeakPwd", 0}});
}

// Whether an ISO time ("yyyy-MM-ddT...") falls on or after the day `from` and on or before the
// day `to`, each given as year-month-day without leading zeros ("" for no bound).
bool withinDays(const std::string& iso, const std::string& from, const std::string& to) {
  // Each date becomes one number, year * 10000 + month * 100 + day, so that days compare as
  // integers whether or not they have leading zeros: "2026-01-05T10:00:00" and "2026-1-5" both
  // give 20260105. The time of day plays no part, so the whole day `to` is included.
  int year = 0, month = 0, day = 0;
  // An event without a readable date is rejected even when no bound is given.
  if (std::sscanf(iso.c_str(), "%d-%d-%d", &year, &month, &day) != 3) return false;
  const long long at = year * 10000LL + month * 100 + day;
  // Text that does not yield all three numbers, such as "" or "2026-1", counts as no bound. The
  // fallbacks 0 and 99999999 lie outside the dates compared here.
  const auto bound = [](const std::string& text, long long fallback) {
    int y = 0, m = 0, d = 0;
    return std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) == 3 ? y * 10000LL + m * 100 + d
                                                                  : fallback;
  };
  return at >= bound(from, 0) && at <= bound(to, 99999999);
}

// An empty part matches any value, null included. Otherwise the value must be a string that
// contains the part, with upper and lower case kept distinct.
bool containsText(const Json& value, const std::string& part) {
  return part.empty() ||
         (value.is_string() && value.get<std::string>().find(part) != std::string::npos);
}

// The key under which verifiedDevices knows a device. Password log-in and second verification must
// both take it from here, or a device just verified would be asked again. It is separate from
// machineOf, which names entries of the trusted-device list.
std::string deviceOf(const Call& call) {
  const std::string given = call.text("deviceToken");
  return given.empty() ? call.deviceId : given;
}

// Tells the client which e-mail address belongs to the account. A null account is allowed and
// gives isCheckEmail 0 and a null email, so the log-in code route answers an unknown number with
// success as well.
Json codeSent(const Account* account) {
  return ok(Json{{"isCheckEmail", account ? account->isCheckEmail : 0},
                 {"email", account ? Json(account->email) : Json(nullptr)}});
}

// A code-checked change of the logged-in account.
template <typename Change>
DemoService::Handler withCode(const char* codeKey, bool inBody, Change change) {
  // The handler keeps codeKey as a bare pointer, so callers must pass a string that outlives the
  // service, such as a literal. `inBody` selects where the code is read; the change reads its own
  // values and must use the same source.
  return [codeKey, inBody, change](State& state, const Call& call) -> Json {
    const std::string code = inBody ? call.bodyText(codeKey) : call.text(codeKey);
    // Checked first, so a wrong code leaves the account untouched.
    if (!codeMatches(code)) return kCodeWrong;
    Account* account = sessionAccount(state, call);
    // The account is dereferenced without a check, so a handler made here must be registered with
    // Access::session.
    return change(state, *account, call);
  };
}

// Serves the routes that request a code. Nothing is sent or stored, since codeMatches needs no
// memory of a request.
Json sent(State&, const Call&) { return ok(); }

}  // namespace

void addUserRoutes(DemoService& service) {
  service.add("GET", "/api/getVersion", Access::open, [](State&, const Call&) {
    return ok(Json{{"now", nullptr}});
  });
  // Like the other Access::session handlers, this one uses the result of sessionAccount without a
  // null check and relies on the service to let in only calls with a live session. Registering it
  // as Access::open would break that.
  service.add("GET", "/api/user/info", Access::session, [](State& state, const Call& call) {
    return ok(userRecord(*sessionAccount(state, call)));
  });
  service.add("GET", "/api/logout", Access::session, [](State& state, const Call& call) {
    // Copied before the session is erased, because the account is found through the session and
    // the number is still needed for the event and the device list.
    const std::string mobile = sessionAccount(state, call)->mobile;
    // The token is not added to replacedSessions: the user ended this session, no other log-in
    // displaced it.
    state.sessions.erase(call.token);
    recordEvent(state, mobile, kLogout);
    // The device stays in the list as a trusted one and is only marked offline. An account without
    // a list gives a null value, over which the loop runs zero times.
    for (Json& device : state.loginDevices[mobile]) {
      if (device["deviceNo"] == machineOf(call)) device["isOnLine"] = 0;
    }
    return ok();
  });

  service.add("POST", "/api/login/v2", Access::open, [](State& state, const Call& call) {
    Account* account = state.account(call.text("mobile"));
    // An unknown number and a wrong password get the same message.
    if (!account || account->password != call.text("password")) {
      return failure(500, "账号或密码错误");
    }
    // Here 0 means that second verification is on. With status 0 and a device not in
    // verifiedDevices, the answer is code 110 and no session starts; the client then calls one of
    // the `verify` routes, which remembers the device and logs in. With status 1 the password
    // alone is enough.
    if (account->secondVerifyStatus == 0 && !account->verifiedDevices.count(deviceOf(call))) {
      Json data{{"isCheckEmail", account->isCheckEmail},
                {"mobile", account->mobile},
                {"email", account->email}};
      return Json{{"code", 110}, {"msg", "新设备登录，需要二次验证"}, {"data", data}};
    }
    return startSession(state, *account, call);
  });
  // Makes the handler for both kinds of code log-in. The flag decides only where the number and
  // the code are read: even the e-mail log-in finds its account by mobile. A matching code starts
  // the session directly, without the device check of the password log-in.
  const auto codeLogin = [](bool byEmail) {
    return [byEmail](State& state, const Call& call) {
      const std::string mobile = byEmail ? call.bodyText("mobile") : call.text("mobile");
      const std::string code = byEmail ? call.bodyText("code") : call.text("code");
      Account* account = state.account(mobile);
      if (!account) return failure(500, "账号不存在");
      if (!codeMatches(code)) return kCodeWrong;
      return startSession(state, *account, call);
    };
  };
  service.add("POST", "/api/smsLogin/v2", Access::open, codeLogin(false));
  service.add("POST", "/api/emailLogin", Access::open, codeLogin(true));
  service.add("POST", "/api/register/v2", Access::open, [](State& state, const Call& call) {
    const std::string mobile = call.text("mobile");
    if (!codeMatches(call.text("code"))) return kCodeWrong;
    // The length is counted in bytes and the characters are not examined. It also guarantees that
    // substr(7) below is valid and yields the last four: "00000001234" becomes the nick "用户1234".
    if (mobile.size() != 11) return failure(500, "手机号格式错误");
    // Must come before the assignment to state.accounts, which would overwrite an existing
    // account.
    if (state.account(mobile)) return failure(500, "该手机号已注册");
    Account made;
    made.mobile = mobile;
    made.password = call.text("password");
    made.userId = state.newId();
    made.nick = "用户" + mobile.substr(7);
    made.securityCode = kFixedCode;
    state.accounts[mobile] = made;
    // Gives the new account an empty file list as an array, not a null. No session is started, so
    // the user still has to log in.
    state.cloudFiles[mobile] = Json::array();
    return ok();
  });
  service.add(
      "GET", "/api/public/sms/send/login/v3", Access::open,
      [](State& state, const Call& call) { return codeSent(state.account(call.text("mobile"))); });
  service.add("POST", "/api/public/sms/send/register", Access::open, sent);

  // Second verification of a new device.
  const auto verify = [](State& state, const Call& call) {
    // Finishes a log-in that was answered with code 110. The password is not asked for again here;
    // number and code decide.
    Account* account = state.account(call.text("mobile"));
    if (!account) return failure(500, "账号不存在");
    if (!codeMatches(call.text("code"))) return kCodeWrong;
    // Remembered only after the code matched. The next password log-in from this device then goes
    // straight to startSession.
    account->verifiedDevices.insert(deviceOf(call));
    return startSession(state, *account, call);
  };
  service.add("POST", "/api/newDevice/smsLogin", Access::open, verify);
  service.add("POST", "/api/loginEmailCheck", Access::open, verify);
  service.add("GET", "/api/public/email/send/thirdLogin", Access::open, sent);
  service.add("GET", "/api/public/mobile/newDevice", Access::open, sent);

  // Password reset while logged out.
  const auto recover = [](State& state, const Call& call) {
    // All values come from the body. The new password is stored without opening a session, so the
    // user logs in with it afterwards.
    Account* account = state.account(call.bodyText("mobile"));
    if (!account) return failure(500, "账号不存在");
    if (!codeMatches(call.bodyText("code"))) return kCodeWrong;
    account->password = call.bodyText("password");
    return ok();
  };
  service.add("POST", "/api/user/email/reset/pwd", Access::open, recover);
  service.add("POST", "/api/user/recoverPwd", Access::open, recover);
  service.add("GET", "/api/public/reset/pwd/code", Access::open,
              [](State& state, const Call& call) {
                const Account* account = state.account(call.text("mobile"));
                // Unlike the log-in code route, this one reports an unknown number, so codeSent
                // receives a real account here.
                if (!account) return failure(500, "账号不存在");
                return codeSent(account);
              });

  // E-mail binding.
  service.add("POST", "/api/user/email/binding", Access::session,
              withCode("code", true, [](State&, Account& account, const Call& call) {
                const std::string email = call.bodyText("email");
                // The only test of the address is that it contains "@"; a rejected address leaves
                // the old one in place.
                if (email.find('@') == std::string::npos) return failure(500, "邮箱格式错误");
                account.email = email;
                return ok();
              }));
  service.add("GET", "/api/email/unbind/code", Access::session, sent);
  service.add("GET", "/api/email/binding/code", Access::session, sent);
  service.add("POST", "/api/user/email/unbind/check", Access::session,
              withCode("code", true, [](State&, Account&, const Call&) {
                return ok(Json{{"unbindCode", "unbind-" + randomHex(4)}});
              }));

  // Password change while logged in.
  service.add("POST", "/api/user/email/update/pwd", Access::session,
              withCode("code", true, [](State&, Account& account, const Call& call) {
                account.password = call.bodyText("password");
                return ok();
              }));
  // `false` goes with call.text in the change: code and password both arrive outside the body
  // here, while the e-mail variant above reads both from it.
  service.add("POST", "/api/user/resetPwd", Access::session,
              withCode("code", false, [](State&, Account& account, const Call& call) {
                account.password = call.text("password");
                return ok();
              }));
  service.add("GET", "/api/update/pwd/email/code", Access::session, sent);
  service.add("POST", "/api/user/sms/send/reset", Access::session, sent);

  // Trusted devices and their log-ins.
  service.add("GET", "/api/user/login/device/page", Access::session,
              [](State& state, const Call& call) {
                return paged(state.loginDevices[sessionAccount(state, call)->mobile],
                             call.number("pageNum", 1), call.number("pageSize", 10));
              });
  // The log-ins of one of the account's trusted devices in the last seven days.
  service.add("GET", "/api/user/login/device/detail/page", Access::session,
              [](State& state, const Call& call) {
                const std::string id = call.text("uldId");
                bool own = false;
                for (const Json& device : state.loginDevices[sessionAccount(state, call)->mobile]) {
                  // Keeps a match once found. An id that belongs to another account leaves this
                  // false and leads to an empty page, not an error.
                  own = own || device["id"] == id;
                }
                Json logins = Json::array();
                // Both times come from isoTime, whose text runs from year down to smaller units,
                // so comparing strings compares times. With a limit in 2026-01-03, a log-in of
                // 2026-01-02 is left out.
                const std::string weekAgo = isoTime(Clock::now() - std::chrono::hours(24 * 7));
                // Ownership is tested first, so a foreign or unknown id does not make operator[]
                // create an entry in deviceLogins.
                if (own && state.deviceLogins[id].is_array()) {
                  for (const Json& login : state.deviceLogins[id]) {
                    if (login["createTime"].get<std::string>() >= weekAgo) logins.push_back(login);
                  }
                }
                return paged(logins, call.number("pageNum", 1), call.number("pageSize", 10));
              });
  service.add("POST", "/api//user/login/device/remove", Access::session,
              [](State& state, const Call& call) {
                Json& devices = state.loginDevices[sessionAccount(state, call)->mobile];
                const std::string id = call.bodyText("id");
                for (auto it = devices.begin(); it != devices.end(); ++it) {
                  if ((*it)["id"] == id) {
                    // The erase invalidates the iterator, so the handler returns at once. The
                    // device's log-in history is kept under its old id; a later log-in on the
                    // machine creates a new entry with an id from newId.
                    devices.erase(it);
                    return ok();
                  }
                }
                return failure(500, "设备不存在");
              });

  // Security code and second verification.
  service.add("POST", "/api/user/securityCode", Access::session,
              withCode("code", true, [](State&, Account& account, const Call& call) {
                const std::string code = call.bodyText("securityCode");
                // Six bytes are required, but not that they are digits.
                if (code.size() != 6) return failure(500, "安全码须为6位");
                account.securityCode = code;
                return ok();
              }));
  service.add("GET", "/api/email/securityCode", Access::session, sent);
  service.add("GET", "/api/mobile/securityCode", Access::session, sent);
  service.add("POST", "/api/user/second/verify/status", Access::session,
              withCode("code", true, [](State&, Account& account, const Call& call) {
                // Only the text "0" turns second verification on; anything else, an empty value
                // included, is stored as 1 and turns it off.
                account.secondVerifyStatus = call.bodyText("secondVerifyStatus") == "0" ? 0 : 1;
                return ok();
              }));
  for (const char* path :
       {"/api/email/second/verify/close/code", "/api/email/second/verify/open/code",
        "/api/sms/second/verify/close/code", "/api/sms/second/verify/open/code"}) {
    service.add("GET", path, Access::session, sent);
  }

  service.add("GET", "/api/user/login/info/page", Access::session,
              [](State& state, const Call& call) {
                // Events are stored newest first, and filtering keeps that order.
                const Json& all = state.loginEvents[sessionAccount(state, call)->mobile];
                // The event type by its code; the texts by a part of them; the dates by day.
                const std::string type = call.text("loginType");
                // The number is compared with the stored integer, while the text above tells
                // whether a filter was given at all. loginType "2" keeps the log-outs; an empty
                // one keeps both kinds.
                const long long code = call.number("loginType", 0);
                Json chosen = Json::array();
                for (const Json& event : all) {
                  if (!type.empty() && event["loginType"] != code) continue;
                  // The event is const, so operator[] cannot add a missing key: ipAddr, mac and os
                  // must be present in each stored event, as recordEvent writes them. A missing
                  // createTime becomes "" and fails withinDays.
                  if (!containsText(event["ipAddr"], call.text("ipAddr")) ||
                      !containsText(event["mac"], call.text("mac")) ||
                      !containsText(event["os"], call.text("os")) ||
                      !withinDays(event.value("createTime", ""), call.text("startTime"),
                                  call.text("endTime"))) {
                    continue;
                  }
                  chosen.push_back(event);
                }
                // Paged after filtering, so page numbers refer to the matching events.
                return paged(chosen, call.number("pageNum", 1), call.number("pageSize", 10));
              });
  service.add("GET", "/api/help/get/helpContent", Access::open, [](State&, const Call&) {
    // Builds one help entry; `page` is the last part of its loopback address. Only the two top
    // entries get childHelps, so their children lack that key.
    const auto entry = [](const char* title, const char* page) {
      return Json{{"title", title}, {"contentUrl", std::string("http://127.0.0.1/help/") + page}};
    };
    Json tutorials = entry("使用教程", "tutorials");
    tutorials["childHelps"] =
        Json::array({entry("如何购买云手机", "buy"), entry("如何批量上传文件", "upload"),
                     entry("如何授权给他人", "authorise")});
    Json news = entry("活动资讯", "news");
    news["childHelps"] =
        Json::array({entry("续费送时长活动说明", "renewal"), entry("兑换码使用说明", "exchange")});
    return ok(Json::array({tutorials, news}));
  });
}

}  // namespace demo_service
