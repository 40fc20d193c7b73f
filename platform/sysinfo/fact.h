#pragma once

#include <utility>

#include "result_codes.h"

namespace sysinfo {

// One fact read from the machine: present with its value, absent (this machine has no such
// fact: its file does not exist), or failed (its file exists but could not be read; `code`
// says why).
template <typename T>
struct Fact {
  enum class State { Present, Absent, Failed };

  State state = State::Absent;
  T value{};
  HResult code = kOk;

  static Fact Present(T value) { return Fact{State::Present, std::move(value), kOk}; }
  static Fact Absent() { return Fact{}; }
  static Fact Failed(HResult code) { return Fact{State::Failed, T{}, code}; }

  bool present() const { return state == State::Present; }

  // The same outcome carrying another value type (for facts derived from this one).
  template <typename U>
  Fact<U> withoutValue() const {
    return Fact<U>{static_cast<typename Fact<U>::State>(state), U{}, code};
  }
};

}  // namespace sysinfo
