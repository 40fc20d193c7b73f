#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace fault_test {

// A program started for a test with its standard input and output on pipes, leading a process
// group of its own; killed (SIGKILL) with every process it started, and reaped, when the object
// goes, if it still runs. It ends with the test process however that ends.
class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next whole line of output (without "\n"), or none when the program closed its output or
  // `limit` passed first.
  std::optional<std::string> readLine(std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Sends one line (a "\n" is added); false when the program no longer reads.
  bool writeLine(const std::string& line);
  // Kills the program and what it started with SIGKILL, reaps it and returns the lines it printed
  // since the last readLine (a last line cut short is left out). True in `killed` when the signal
  // ended it.
  std::vector<std::string> kill(bool* killed = nullptr);

 private:
  pid_t _pid = -1;
  int _in = -1;
  int _out = -1;
  std::string _pending;
};

}  // namespace fault_test
