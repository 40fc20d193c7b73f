#include "account_names.h"

#include "utf16.h"

namespace sysinfo {

namespace {

constexpr std::size_t kComputerNameUnits = 15;

bool fitInto(std::u16string text, std::u16string& name, std::size_t capacity) {
  if (text.size() + 1 > capacity) {
    name.clear();
    return false;
  }
  name = std::move(text);
  return true;
}

}  // namespace

std::u16string ComputerNameFromHost(std::string_view hostName) {
  std::u16string name = Utf8ToUtf16(hostName);
  if (name.size() > kComputerNameUnits) {
    name.resize(kComputerNameUnits);
    if (name.back() >= 0xD800 && name.back() <= 0xDBFF) name.pop_back();
  }
  return name;
}

bool GetUserName(const Machine& machine, std::u16string& name, std::size_t capacity) {
  const auto user = machine.userName();
  if (!user.present()) {
    name.clear();
    return false;
  }
  return fitInto(Utf8ToUtf16(user.value), name, capacity);
}

bool GetComputerName(const Machine& machine, std::u16string& name, std::size_t capacity) {
  const auto host = machine.hostName();
  if (!host.present()) {
    name.clear();
    return false;
  }
  return fitInto(ComputerNameFromHost(host.value), name, capacity);
}

}  // namespace sysinfo
