/*
 * Keeps one process-wide set of actions; install replaces the whole set, so an action left unset
 * becomes empty.
 */
#include "commons/network/http/session_end_actions.h"

#include <utility>

namespace {

SessionEndActions& current() {
  static SessionEndActions actions;
  return actions;
}

}  // namespace

const SessionEndActions& SessionEndActions::installed() { return current(); }

void SessionEndActions::install(SessionEndActions actions) { current() = std::move(actions); }
