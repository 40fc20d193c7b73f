/*
 * Gives the client tests their shared tools: matchers for recorded calls, access to the simulated
 * phones' journal, a second client that proves time has passed, and a temporary working folder.
 * The sentinel connects to a simulator of its own, and a test then waits for its frames or
 * clipboard round trips instead of sleeping. Timeouts are mostly reported as test failures that
 * let the caller go on.
 */
#include "client_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace client_test {

// Captures by value, since the matcher is used after this call has returned.
std::function<bool(const Call&)> isEvent(long long kind, long long code) {
  return [=](const Call& call) {
    return call.what == "event" && call.numbers == std::vector<long long>{kind, code};
  };
}

std::function<bool(const Call&)> isFrameOf(long long width, long long height) {
  return [=](const Call& call) {
    return call.what == "frame" && call.numbers == std::vector<long long>{width, height};
  };
}

ClientPtr makeClient(const char* supplierCode) {
  return ClientPtr(create_IUniBrixClient(supplierCode));
}

std::vector<TestPod> testPods() {
  return {{"p1", "secret-1", "Phone One"}, {"p2", "secret-2", "Phone Two", 1}};
}

// Going through text moves the value into a type that sorts its keys, so objects differing in key
// order alone compare equal.
nlohmann::json unordered(const Json& value) { return nlohmann::json::parse(value.dump()); }

// The marker itself is left out. If it does not arrive, the failure is recorded and the whole
// journal is returned.
std::vector<Json> entriesBefore(const PodsimProcess& podsim,
                                const std::function<bool(const Json&)>& marker) {
  EXPECT_TRUE(podsim.waitForJournal(marker).has_value()) << "the marker call never arrived";
  std::vector<Json> before;
  for (const auto& entry : podsim.journal()) {
    if (marker(entry)) break;
    before.push_back(entry);
  }
  return before;
}

// Entries with the wanted op must have args, as these are read without a check.
std::vector<nlohmann::json> argsOf(const std::vector<Json>& entries, const Json& op) {
  std::vector<nlohmann::json> found;
  for (const auto& entry : entries) {
    if (entry.value("op", Json()) == op) found.push_back(unordered(entry["args"]));
  }
  return found;
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

ClientSentinel::ClientSentinel(const char* supplierCode, int fps)
    : _client(makeClient(supplierCode)) {
  // The sink is set before connecting, so the connected event cannot be missed.
  _client->setSink(&_sink);
  _client->connect("secret-s", "127.0.0.1", std::to_string(_pods.port()).c_str(), "s1", 288, 512,
                   128000, fps, 0);
  EXPECT_FALSE(_sink.log.waitFor(isEvent(0, 0)).what.empty()) << "the sentinel never connected";
  waitForFrames(1);
}

void ClientSentinel::waitForFrames(std::size_t n) {
  EXPECT_TRUE(_sink.waitForMoreFrames(n)) << "the sentinel phone's frames stalled";
}

void ClientSentinel::roundTrips() {
  for (int round = 0; round < 2; ++round) {
    // Counted before the text is sent, so an earlier clipboard call cannot pass for this one.
    const std::size_t before = _sink.log.count("clipboard");
    ASSERT_EQ(_pods.ctl({"clipboard", "s1", "sentinel"}), 0);
    EXPECT_TRUE(_sink.log.waitForCount("clipboard", before + 1))
        << "the sentinel's clipboard is lost";
  }
}

ScopedCurrentFolder::ScopedCurrentFolder() : _previous(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "client-test-XXXXXX").string();
  // mkdtemp writes the final name into the pattern. A throw here leaves the current folder
  // unchanged.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  _folder = pattern;
  std::filesystem::current_path(_folder);
}

ScopedCurrentFolder::~ScopedCurrentFolder() {
  // Leaves the folder before deleting it; a failed deletion is ignored.
  std::filesystem::current_path(_previous);
  std::error_code ignored;
  std::filesystem::remove_all(_folder, ignored);
}

}  // namespace client_test
