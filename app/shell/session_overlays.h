#pragma once

#include "commons/utils/subscription.h"

class UserDataNotifier;

// Ties the window's overlays to the session: a session begins when the session state gets a
// token, and ends when that token is cleared or replaced (whatever ends it: logout, forced
// logout, a switch of account, the clearing before a login). The overlays then close what
// belongs to the session, in the state change itself, before the next account's first frame;
// what opened while none ran belongs to the next one.
[[nodiscard]] Subscription tieOverlaysToSession(UserDataNotifier& session);
