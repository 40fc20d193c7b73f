#include "e2e_children.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tied_child.h"

namespace e2e {

namespace {

// The child leads a process group of its own (what it starts in turn is in that group too), ends
// with the test process and takes the output file as stdout and the file's name with ".err" as
// stderr.
pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& output) {
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
  test_support::ChildStart start;
  start.argv = argv;
  start.ownGroup = true;
  if (!output.empty()) {
    start.output = ::open(output.c_str(), flags, 0600);
    start.error = ::open((output.string() + ".err").c_str(), flags, 0600);
  }
  const pid_t pid = test_support::startTiedChild(start);
  for (const int file : {start.output, start.error}) {
    if (file >= 0) ::close(file);
  }
  return pid;
}

bool reap(pid_t pid, bool block, int* exitStatus = nullptr) {
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done != pid) return false;
  if (exitStatus != nullptr) *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

// Signals the process group `leader` leads, or the leader alone when it leads none (yet).
void signalGroup(pid_t leader, int signal) {
  if (::kill(-leader, signal) != 0) ::kill(leader, signal);
}

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ChildProcess::ChildProcess(std::string name, const std::vector<std::string>& argv,
                           const std::filesystem::path& output)
    : _name(std::move(name)), _output(output) {
  _pid = spawn(argv, output);
  if (_pid < 0) throw std::runtime_error(_name + " did not start");
}

bool ChildProcess::running() const {
  if (_pid < 0 || _ended) return false;
  if (reap(_pid, false)) _ended = true;
  return !_ended;
}

void ChildProcess::stop() {
  if (_pid < 0) return;
  if (running()) {
    // The whole group: the child and whatever it started. Not yet reaped, the child still holds
    // the group's number.
    signalGroup(_pid, SIGTERM);
    // Bounds a child that ignores the request; the usual end takes milliseconds.
    for (int i = 0; i < 1000 && !reap(_pid, false); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (i == 999) {
        signalGroup(_pid, SIGKILL);
        reap(_pid, true);
      }
    }
  }
  _pid = -1;
  _ended = true;
}

std::optional<int> ChildProcess::waitForNumber(const std::regex& pattern,
                                               std::chrono::milliseconds timeout,
                                               const std::filesystem::path& file) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = readAll(file.empty() ? _output : file);
    std::smatch match;
    if (std::regex_search(text, match, pattern)) return std::stoi(match[1].str());
    if (!running()) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

std::string ChildProcess::errors() const {
  return _output.empty() ? std::string() : readAll(_output.string() + ".err");
}

int runProgram(const std::vector<std::string>& argv) {
  const pid_t pid = spawn(argv, {});
  int status = -1;
  if (pid < 0 || !reap(pid, true, &status)) return -1;
  return status;
}

}  // namespace e2e
