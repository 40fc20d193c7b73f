#include "client_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace client_test {

void RecordingSink::onVideoFrame(const std::uint8_t* pixels, std::int32_t width,
                                 std::int32_t height) {
  ++totalCalls;
  insideFrame = true;
  {
    std::lock_guard lock(_frameMutex);
    _lastFrame.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    _lastWidth = width;
    _lastHeight = height;
  }
  log.add({"frame", {width, height}, {}, {}});
  if (int delay = frameDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  insideFrame = false;
}

void RecordingSink::onClipboardText(const char* text) {
  ++totalCalls;
  log.add({"clipboard", {}, text, {}});
}

void RecordingSink::onEvent(const std::int32_t* event) {
  ++totalCalls;
  log.add({"event", {event[0], event[1]}, {}, {}});
}

void RecordingSink::onRotation(std::int32_t rotation) {
  ++totalCalls;
  log.add({"rotation", {rotation}, {}, {}});
}

void RecordingSink::onReserved() {
  ++totalCalls;
  log.add({"reserved", {}, {}, {}});
}

std::vector<std::uint8_t> RecordingSink::lastFrame(int& width, int& height) const {
  std::lock_guard lock(_frameMutex);
  width = _lastWidth;
  height = _lastHeight;
  return _lastFrame;
}

bool RecordingSink::waitForMoreFrames(std::size_t n) const {
  return log.waitForCount("frame", log.count("frame") + n);
}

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

nlohmann::json unordered(const Json& value) { return nlohmann::json::parse(value.dump()); }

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

ScopedCurrentFolder::ScopedCurrentFolder() : _previous(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "client-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  _folder = pattern;
  std::filesystem::current_path(_folder);
}

ScopedCurrentFolder::~ScopedCurrentFolder() {
  std::filesystem::current_path(_previous);
  std::error_code ignored;
  std::filesystem::remove_all(_folder, ignored);
}

}  // namespace client_test
