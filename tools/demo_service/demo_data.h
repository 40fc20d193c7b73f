#pragma once

// The demo service's starting data: two accounts, their groups and phones in every state the
// device page draws, the goods catalogue, the model lists and the help texts.

#include <string>

#include "demo_state.h"

namespace demo_service {

inline constexpr const char* kDemoMobile = "13800000001";
inline constexpr const char* kSecondMobile = "13800000002";
inline constexpr const char* kDemoPassword = "demo1234";

State seedState();

// A phone record with all 47 keys of the device list.
Json phoneRecord(const std::string& id, const std::string& name, const std::string& podId,
                 const std::string& supplierCode, const std::string& aliasSupplierCode,
                 const std::string& model, const std::string& groupId,
                 const std::string& categoryId, Clock::time_point endTime);

// The goods catalogue, its pictures served under the address `pictures` ("http://.../pictures/").
Json goodsCatalogue(const std::string& pictures);

// A group record with all 13 keys of the group list; the default group has isDefault 0, every
// other group 1.
Json groupRecord(const std::string& id, const std::string& name, const std::string& userId,
                 long long sort, bool isDefault);

// An authorisation record with all 20 keys of the records list: `from` lends `phone` to `to`
// from `start` until `end`, for `hours`.
Json authRecord(const std::string& id, const Account& from, const Account& to, const Json& phone,
                Clock::time_point start, Clock::time_point end, long long hours);

// A random lower-case hexadecimal text of `bytes` random bytes.
std::string randomHex(int bytes);

}  // namespace demo_service
