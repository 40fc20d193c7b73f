#pragma once

#include "commons/network/http/client_headers.h"

// The client identity of a request made now: the session's token (none before the session
// state exists), the configured platform and channel, and the machine facts read at start-up.
ClientIdentity currentClientIdentity();
