#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tied_child.h"

namespace fault_test {

ChildProcess::ChildProcess(std::vector<std::string> args) {
  // A program that died must not take the test with it: writes to it fail instead.
  ::signal(SIGPIPE, SIG_IGN);
  int pipeEnds[2];
  int inputEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(inputEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // A process group of its own: what it forks is in it too, and goes with it.
  test_support::ChildStart start;
  start.argv = args;
  start.input = inputEnds[0];
  start.output = pipeEnds[1];
  start.ownGroup = true;
  _pid = test_support::startTiedChild(start);
  ::close(pipeEnds[1]);
  ::close(inputEnds[0]);
  _out = pipeEnds[0];
  _in = inputEnds[1];
  if (_pid < 0) {
    ::close(_out);
    ::close(_in);
    throw std::runtime_error("cannot start " + args.front());
  }
}

ChildProcess::~ChildProcess() {
  if (_pid > 0) kill();
  if (_out >= 0) ::close(_out);
  if (_in >= 0) ::close(_in);
}

bool ChildProcess::writeLine(const std::string& line) {
  const std::string bytes = line + "\n";
  return ::write(_in, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (const auto end = _pending.find('\n'); end != std::string::npos) {
      std::string line = _pending.substr(0, end);
      _pending.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{_out, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(_out, buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    _pending.append(buffer, static_cast<size_t>(got));
  }
}

std::vector<std::string> ChildProcess::kill(bool* killed) {
  int status = 0;
  if (_pid > 0) {
    // The whole group, while the program (not yet reaped) still holds the group's number.
    if (::kill(-_pid, SIGKILL) != 0) ::kill(_pid, SIGKILL);
    ::waitpid(_pid, &status, 0);
    _pid = -1;
  }
  if (killed) *killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  // Everything it wrote is in the pipe now; its write end closed with it.
  std::vector<std::string> lines;
  while (auto line = readLine(std::chrono::milliseconds(2000))) lines.push_back(*line);
  return lines;
}

}  // namespace fault_test
