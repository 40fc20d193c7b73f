#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendor_test {

using Json = nlohmann::ordered_json;

struct TestPod {
  std::string id;
  std::string token;
  std::string name;
  int displayMode = 2;
};

// A real podsim process on a free loopback port, with its pod file and journal in a fresh
// temporary folder; stopped and cleaned up with the object, and ended with the test process
// however that ends.
class PodsimProcess {
 public:
  explicit PodsimProcess(const std::vector<TestPod>& pods);
  ~PodsimProcess();
  PodsimProcess(const PodsimProcess&) = delete;
  PodsimProcess& operator=(const PodsimProcess&) = delete;

  std::uint16_t port() const { return _port; }
  pid_t pid() const { return _pid; }
  // "http://127.0.0.1:<port>".
  std::string address() const;
  const std::filesystem::path& folder() const { return _folder; }

  // Ends the simulator at once (SIGKILL), as a crash would.
  void kill();
  // Runs "podsim ctl --port <port> args..." and returns its exit status.
  int ctl(const std::vector<std::string>& args) const;

  std::vector<Json> journal() const;
  // The first journal entry that matches, waiting up to the timeout for it to be written.
  std::optional<Json> waitForJournal(
      const std::function<bool(const Json&)>& matches,
      std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

 private:
  std::filesystem::path _folder;
  pid_t _pid = -1;
  std::uint16_t _port = 0;
};

// Runs a program with arguments and waits for it; its exit status, or -1.
int runProgram(const std::vector<std::string>& argv);

}  // namespace vendor_test
