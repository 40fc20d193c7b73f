/*
 * Fetches the user or host fact from a Machine, converts it to UTF-16 and hands it out only if it
 * fits the caller's buffer, an absent or failed fact counting as no text.
 */
#include "account_names.h"

#include <optional>

#include "utf16.h"

namespace sysinfo {

namespace {

constexpr std::size_t kComputerNameUnits = 15;

bool fitInto(std::optional<std::u16string> text, std::u16string& name, std::size_t capacity) {
  // The extra unit is the terminator: a 15-unit name needs a capacity of 16.
  if (!text || text->size() + 1 > capacity) {
    name.clear();
    return false;
  }
  name = std::move(*text);
  return true;
}

}  // namespace

std::u16string ComputerNameFromHost(std::string_view hostName) {
  std::u16string name = Utf8ToUtf16(hostName);
  if (name.size() > kComputerNameUnits) {
    name.resize(kComputerNameUnits);
    // A high surrogate left at the end has lost its partner in the cut, so it goes too and 14
    // units remain.
    if (name.back() >= 0xD800 && name.back() <= 0xDBFF) name.pop_back();
  }
  return name;
}

bool GetUserName(const Machine& machine, std::u16string& name, std::size_t capacity) {
  const auto user = machine.userName();
  return fitInto(user.present() ? std::optional(Utf8ToUtf16(user.value)) : std::nullopt, name,
                 capacity);
}

bool GetComputerName(const Machine& machine, std::u16string& name, std::size_t capacity) {
  const auto host = machine.hostName();
  return fitInto(host.present() ? std::optional(ComputerNameFromHost(host.value)) : std::nullopt,
                 name, capacity);
}

}  // namespace sysinfo
