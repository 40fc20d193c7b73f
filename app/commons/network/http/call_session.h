#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>

// The session a request was sent in, kept with the request so that its outcome can be told
// apart from the session's own. Once that session has ended (the answer that ended it, or any
// outcome arriving after the user logged out or was logged out), the outcome belongs to nobody:
// the notice of the session's end, or the logout itself, already told the user what happened.
class CallSession {
 public:
  // The session of a request sent now, by the token it carries (empty: sent with no session).
  static CallSession now();

  // Whether the request was sent in a session.
  bool held() const { return !_token.isEmpty(); }
  // Whether it was sent in a session that has ended since: another token (or none) is the
  // session's now, or an answer ended the session. Never for a request sent with no session.
  bool ended() const;

  // Ends the session of every request in flight: an answer said the session is over. Called
  // before the forced logout starts, whose clearing of the token comes later.
  static void endCurrent();

 private:
  CallSession(QString token, std::uint64_t generation)
      : _token(std::move(token)), _generation(generation) {}

  QString _token;
  std::uint64_t _generation;
};

// Thrown by the HTTP client in place of the outcome of a call whose session has ended, so that
// no caller decodes an answer that is not its own or shows a failure of its own. Not a
// std::exception on purpose: the handlers of failures let it pass, and it unwinds the caller
// (closing what its scopes hold) up to whoever started the step, where the guarded zone ends it
// without a report. Code that reports every error it catches skips this one
// (isCallOfEndedSession).
struct CallOfEndedSession {
  // The envelope's code and msg of the call's own answer, when that answer ended the session.
  struct EndingAnswer {
    int code = 0;
    std::optional<QString> msg{};
  };
  // Set only for the call whose answer ended the session, not for an outcome that came after
  // the end: an account's own flow (a switch, the automatic login) says after the notice what
  // its request came to.
  std::optional<EndingAnswer> endingAnswer;
};

// Whether `error` is a CallOfEndedSession.
bool isCallOfEndedSession(const std::exception_ptr& error);
