/*
 * Answers the login question from UserDataNotifier's current state, read afresh at each call.
 */
#include "screen/cloud/cloud_session.h"

#include "provider/provider_container.h"
#include "provider/user_data.h"

bool cloudUserLoggedIn(ProviderContainer& container) {
  return container.read<UserDataNotifier>().state().isLoggedIn();
}
