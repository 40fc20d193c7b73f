#include "varno_device_info.h"

#include <iostream>
#include <string>

#include "system_info.h"

extern "C" const char* GetSystemInfoJson() {
  // Created empty by the first call (thread-safe), replaced by each call, so the text of an
  // earlier call is released and its pointer no longer valid.
  static std::string result;
  result = device_info::CollectSystemInfoJson(sysinfo::Machine("/"), std::cerr);
  return result.c_str();
}
