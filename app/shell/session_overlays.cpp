/*
 * Compares each reported token with the last one seen and turns the difference into the end and
 * beginning of an overlay session.
 */
#include "shell/session_overlays.h"

#include <QString>
#include <memory>

#include "commons/utils/overlay/overlay_host.h"
#include "provider/user_data.h"

Subscription tieOverlaysToSession(UserDataNotifier& session) {
  // The token the running session has, empty while none runs.
  auto running = std::make_shared<QString>();
  // The shared pointer keeps the last token alive with the callback after this function returns.
  const auto follow = [running](const UserDataState& state) {
    const QString token = state.token.value_or(QString());
    if (token == *running) return;
    OverlayHost& overlays = OverlayHost::instance();
    // Going from token A to B ends A's session here and begins B's below; from A to empty only
    // ends, and from empty to A only begins.
    if (!running->isEmpty()) overlays.endSession();
    *running = token;
    if (!token.isEmpty()) overlays.beginSession();
  };
  return session.listen(follow, true);
}
