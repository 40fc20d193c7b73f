#pragma once

// One request as the demo service's handlers see it: the decoded query, the JSON body and the
// session headers, plus the envelope and time helpers every handler uses.

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_service.h"

namespace demo_service {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::system_clock;

struct Call {
  explicit Call(const fake_service::RecordedRequest& request);

  std::string method;
  std::string path;
  // Query pairs in order; a bare key has no value.
  std::vector<std::pair<std::string, std::optional<std::string>>> query;
  Json body;  // null when absent or not JSON
  std::string token;
  std::string deviceId;

  // The first value of a query key ("" for a bare or missing key).
  std::string text(const std::string& key) const;
  bool has(const std::string& key) const;
  // Every value of a repeated query key, in order.
  std::vector<std::string> list(const std::string& key) const;
  long long number(const std::string& key, long long fallback) const;
  // A body member as text (numbers written out), "" when missing.
  std::string bodyText(const std::string& key) const;
  // A body member that is a list of texts or numbers, as texts.
  std::vector<std::string> bodyList(const std::string& key) const;
};

std::string percentDecode(const std::string& text);

// Envelopes as the service writes them.
Json ok(Json data = nullptr);
Json failure(int code, const std::string& msg);
Json paged(const Json& all, long long pageNum, long long pageSize);

// "yyyy-MM-dd HH:mm:ss" in local time: the form of most records' times.
std::string timeText(Clock::time_point at);
std::string nowText();
// "yyyy-MM-ddTHH:mm:ss.SSS+hh:mm", local time with its offset: the ISO form of the account
// records (trusted devices, their log-ins, login events) and of redeemed codes.
std::string isoTime(Clock::time_point at);
Clock::time_point parseTime(const std::string& text);

// Writes one line "demo_service: recorded {...}" to standard error: what the service recorded of
// an operation that no route lists back (a push, an uninstall, an order, a redemption), for the
// person or test watching the run. Nothing secret goes into it.
void noteRecorded(const Json& entry);

// Splits "a,b,c" into its non-empty parts.
std::vector<std::string> commaSplit(const std::string& text);

}  // namespace demo_service
