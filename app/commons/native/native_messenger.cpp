/*
 * Keeps one unowned messenger pointer; get throws while it is null, so install has to come first.
 */
#include "commons/native/native_messenger.h"

#include <stdexcept>

namespace native_messenger {

namespace {
engine::BinaryMessenger* installed = nullptr;
}

void install(engine::BinaryMessenger* messenger) { installed = messenger; }

engine::BinaryMessenger& get() {
  if (installed == nullptr) throw std::logic_error("no messenger installed");
  return *installed;
}

}  // namespace native_messenger
