#include "e2e_children.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

// Between fork and exec only async-signal-safe calls: the child leads a process group of its own
// (what it starts in turn is in that group too), ends with its parent, takes the output file as
// stdout and stderr and becomes the program.
pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& output) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const std::string outputPath = output.string();
  const std::string errorPath = output.empty() ? std::string() : outputPath + ".err";
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) {
    // Both sides set the group, so it is in place whichever runs first.
    if (pid > 0) ::setpgid(pid, pid);
    return pid;
  }
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
  if (!outputPath.empty()) {
    const int out = ::open(outputPath.c_str(), flags, 0600);
    if (out >= 0) ::dup2(out, STDOUT_FILENO);
    const int err = ::open(errorPath.c_str(), flags, 0600);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
  }
  ::execve(args[0], args.data(), environ);
  ::_exit(127);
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
