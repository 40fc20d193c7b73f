#pragma once

#include <QString>
#include <functional>

// Where the request headers take the session's token from. The providers install the source
// when their container becomes the one that code outside the screens reads; without it, and
// while no such container exists, requests carry an empty token.
namespace session_token {

// Replaces the source; an empty one gives the empty token.
void install(std::function<QString()> source);

// The session's token now, or the empty text.
QString current();

}  // namespace session_token
