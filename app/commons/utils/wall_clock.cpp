/*
 * Gives the current local time from one replaceable source shared by the whole process, or from
 * the system clock while none is installed.
 */
#include "commons/utils/wall_clock.h"

namespace wall_clock {

namespace {
std::function<QDateTime()>& source() {
  static std::function<QDateTime()> installed;
  return installed;
}
}  // namespace

QDateTime now() { return source() ? source()() : QDateTime::currentDateTime(); }

void setSource(std::function<QDateTime()> next) { source() = std::move(next); }

}  // namespace wall_clock
