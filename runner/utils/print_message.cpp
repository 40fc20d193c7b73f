/*
 * Passes its variadic arguments to vprintf, then empties stdout's buffer.
 */
#include "utils/print_message.h"

#include <cstdarg>
#include <cstdio>

void PrintMessage(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  std::fflush(stdout);
}
