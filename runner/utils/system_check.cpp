/*
 * Asks uname for the machine name; a failed call counts as false.
 */
#include "utils/system_check.h"

#include <sys/utsname.h>

#include <cstring>

bool Is64BitSystem() {
  utsname name{};
  if (::uname(&name) != 0) return false;
  return std::strcmp(name.machine, "x86_64") == 0 || std::strcmp(name.machine, "ia64") == 0;
}
