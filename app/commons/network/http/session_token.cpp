/*
 * Holds one process-wide token source and asks it on each read, so a changed token needs no new
 * install.
 */
#include "commons/network/http/session_token.h"

#include <utility>

namespace session_token {

namespace {

std::function<QString()>& installed() {
  static std::function<QString()> source;
  return source;
}

}  // namespace

void install(std::function<QString()> source) { installed() = std::move(source); }

QString current() { return installed() ? installed()() : QString(); }

}  // namespace session_token
