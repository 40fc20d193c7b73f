#pragma once

// How replies and transport failures become statuses.

#include <curl/curl.h>

#include <string_view>

#include "obs_sdk.h"

namespace obs {

// A reply's status from its HTTP code and the service's error code (may be empty).
obs_status statusOfReply(long httpCode, std::string_view errorCode);

// A transfer that did not get a reply.
obs_status statusOfTransport(CURLcode code);

}  // namespace obs
