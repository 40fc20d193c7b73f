#pragma once

#include "commons/network/http/call_session.h"

// The session a flow of the user's began in (files dropped on a phone's window, files picked for
// the cloud disk), taken when the user acts. Such a flow waits for things other than calls (a
// file's hash, the APK tool, the runner) and may go on after its session has ended and another
// account's has begun; a call it sent then would carry that account's token. So before each call,
// and before each window or toast, the flow checks its session and ends silently once it has
// ended. The outcomes of its calls are checked by the HTTP client itself (CallSession).
class FlowSession {
 public:
  // The session running now.
  static FlowSession now();

  // Whether the flow's session has ended: an answer ended it, or another session (or none) runs
  // now. A flow begun while no session ran ends once one begins.
  bool ended() const;
  // Ends the flow once its session has ended, as a call of an ended session does: throws
  // CallOfEndedSession, which unwinds the flow up to whoever started it, where the guarded zone
  // ends it without a report.
  void check() const;

 private:
  explicit FlowSession(CallSession session) : _session(session) {}

  CallSession _session;
};
