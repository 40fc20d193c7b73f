#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace e2e {

// A helper program of a road (a server on loopback) run as a child of the test process: its
// standard output goes to a file and its standard error to that file's name with ".err", it ends
// with the test process even when that one crashes, and stop() (called when the object goes) ends
// it and every program it started with SIGTERM (SIGKILL when it does not end in time) and reaps
// it.
class ChildProcess {
 public:
  ChildProcess(std::string name, const std::vector<std::string>& argv,
               const std::filesystem::path& output);
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  const std::string& name() const { return _name; }
  pid_t pid() const { return _pid; }
  bool running() const;
  // Ends the child and waits for it; nothing when it has ended already.
  void stop();

  // What the child wrote on its standard error so far.
  std::string errors() const;

  // The first number matched by the pattern's first capture in the output (or in `file` when
  // given), waiting until it appears; none when the child ends first or the time is up.
  std::optional<int> waitForNumber(const std::regex& pattern, std::chrono::milliseconds timeout,
                                   const std::filesystem::path& file = {}) const;

 private:
  std::string _name;
  std::filesystem::path _output;
  pid_t _pid = -1;
  mutable bool _ended = false;
};

// Runs a program to its end; its exit status, or -1.
int runProgram(const std::vector<std::string>& argv);

}  // namespace e2e
