#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "machine.h"

namespace sysinfo {

// A host name as the machine's short computer name: cut to 15 UTF-16 units (never inside a
// surrogate pair), the longest a NetBIOS name may be.
std::u16string ComputerNameFromHost(std::string_view hostName);

// The user name of the calling process into a buffer of `capacity` UTF-16 units, its
// terminator included. False, with `name` empty, when the name is unknown or does not fit.
bool GetUserName(const Machine& machine, std::u16string& name, std::size_t capacity);

// The computer name (see ComputerNameFromHost) into a buffer of `capacity` UTF-16 units, its
// terminator included. False, with `name` empty, when unknown or when it does not fit.
bool GetComputerName(const Machine& machine, std::u16string& name, std::size_t capacity);

}  // namespace sysinfo
