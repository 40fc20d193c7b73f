#pragma once

// What the demo service remembers for its run: accounts and sessions, phones and groups, and
// the records of every operation. One mutex (held by the service) guards all of it.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "demo_call.h"

namespace demo_service {

struct Account {
  std::string mobile;
  std::string password;
  std::string userId;
  std::string nick;
  std::string email;
  std::string securityCode;
  int secondVerifyStatus = 1;  // 0: new devices need a code
  int isCheckEmail = 0;        // 1: codes go by e-mail
  std::set<std::string> verifiedDevices;
};

struct Phone {
  Json record;  // the 47 keys of the device list
  std::string owner;
  std::string podToken;
  bool served = true;  // the pod simulator serves it (offline phones are not served)
  std::optional<Clock::time_point> restartEnds;
};

struct Group {
  Json record;  // the 13 keys of the group list
  std::string owner;
};

struct Order {
  Json record;  // the 31 keys of the order list
  std::string owner;
  std::vector<std::string> renewIds;  // phones a renewal extends
  long long seconds = 0;              // rental time the SKU buys
  long long amount = 0;               // phones a purchase adds
  std::optional<Clock::time_point> paidAt;
  bool applied = false;
};

struct RestartTask {
  Json record;  // the 14 keys of the scheduled-restart list
  std::string owner;
  std::vector<std::string> phoneIds;
};

struct Transfer {
  Json record;  // the 8 keys of the transfer list
  std::string owner;
  Json phones;  // {id, upIcon, upName, upCode} of each phone moved
};

// A phone's restart still to be passed on to the pod simulator.
struct PodRestart {
  std::string podId;
  Clock::time_point at;  // when the phone goes down
  std::chrono::milliseconds downFor;
};

struct State {
  std::map<std::string, Account> accounts;      // by mobile
  std::map<std::string, std::string> sessions;  // token -> mobile
  std::set<std::string> replacedSessions;       // tokens ended by a later log-in elsewhere
  std::vector<Phone> phones;
  std::vector<Group> groups;
  std::vector<Json> authRecords;  // 20 keys each
  std::vector<Transfer> transfers;
  std::vector<RestartTask> restartTasks;
  std::map<std::string, Json> clipboards;  // phone id -> history entries
  std::map<std::string, Json> cloudFiles;  // owner -> file records
  Json pushes = Json::array();             // pushes and uninstalls, as received
  Json appCommands = Json::array();
  std::vector<Order> orders;
  std::map<std::string, Json> exchanges;     // owner -> redemption records
  std::map<std::string, Json> loginEvents;   // owner -> events, newest first
  std::map<std::string, Json> loginDevices;  // owner -> trusted devices
  std::map<std::string, Json> deviceLogins;  // trusted device id -> its log-ins, newest first
  Json goods;                                // the goods catalogue
  Json brands;                               // the model lists
  int podPort = 0;
  std::vector<PodRestart> podRestarts;  // due in the pod simulator, in the order made
  std::string pictures;  // the address of the served pictures ("http://.../pictures/")
  long long nextId = 900000;

  std::string newId() { return std::to_string(++nextId); }
  Account* account(const std::string& mobile);
  Phone* phone(const std::string& id);
  Phone* phoneByPod(const std::string& podId);
  Group* group(const std::string& id);
  // The default group of an account (made when missing).
  Group& defaultGroup(const std::string& owner);
  // Phones whose restart is over come back online; `now` is refreshed.
  void settle();
};

// The fixed code that every SMS and e-mail code check accepts.
inline constexpr const char* kFixedCode = "246810";
inline constexpr const char* kExchangeCode = "VEYRA-DEMO-0001";

}  // namespace demo_service
