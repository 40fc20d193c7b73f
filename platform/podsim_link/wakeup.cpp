/*
 * Wakes a poll() loop through an eventfd: repeated signal() calls add up in its counter, and one
 * drain() resets it to zero, neither of them blocking.
 */
#include "wakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>

namespace podsim {

Wakeup::Wakeup() : _fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (_fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

Wakeup::~Wakeup() { ::close(_fd); }

void Wakeup::signal() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto ignored = ::write(_fd, &one, sizeof one);
}

void Wakeup::drain() {
  std::uint64_t count = 0;
  [[maybe_unused]] auto ignored = ::read(_fd, &count, sizeof count);
}

}  // namespace podsim
