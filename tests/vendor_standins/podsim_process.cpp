/*
 * Runs a real pod simulator as a child process and lets a test steer and observe it from outside.
 * The constructor writes the pod list, starts the program and polls the port file until it holds a
 * number. ctl() then runs the same executable as a client of that port, and journal() reads the
 * simulator's journal file afresh on each call. `_pid` says whether there is a child left to
 * signal and reap; kill() resets it so that the destructor does not signal a process already
 * reaped.
 */
#include "podsim_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tied_child.h"

namespace vendor_test {

namespace {

// A child that ends with the test process, its output appended to `output` when given.
pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& output) {
  test_support::ChildStart start;
  start.argv = argv;
  if (!output.empty()) {
    start.output = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }
  const pid_t pid = test_support::startTiedChild(start);
  // The child has its own copy by now; the test's copy is no longer needed and would otherwise
  // stay open.
  if (start.output >= 0) ::close(start.output);
  return pid;
}

// Reaps the child, going on when a signal interrupts the wait. A child ended by a signal gives -1,
// the same as a failed wait.
int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int runProgram(const std::vector<std::string>& argv) {
  pid_t pid = spawn(argv, {});
  return pid < 0 ? -1 : waitFor(pid);
}

PodsimProcess::PodsimProcess(const std::vector<TestPod>& pods) {
  std::string pattern = (std::filesystem::temp_directory_path() / "podsim-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  _folder = pattern;

  Json list = Json::array();
  for (const auto& pod : pods) {
    list.push_back({{"id", pod.id},
                    {"token", pod.token},
                    {"name", pod.name},
                    {"displayMode", pod.displayMode}});
  }
  // The temporary stream closes at the end of this statement, so the list is complete before the
  // simulator starts.
  std::ofstream(_folder / "pods.json") << Json{{"pods", list}}.dump();

  // Port 0 lets the system pick a free port, so simulators can run side by side.
  _pid = spawn(
      {PODSIM_EXECUTABLE, "--port", "0", "--pods", (_folder / "pods.json").string(), "--journal",
       (_folder / "journal.jsonl").string(), "--port-file", (_folder / "port").string()},
      _folder / "podsim.out");
  if (_pid < 0) throw std::runtime_error("podsim did not start");
  // Up to 30 s: only a podsim that never starts takes that long.
  for (int i = 0; i < 3000 && _port == 0; ++i) {
    std::ifstream in(_folder / "port");
    unsigned port = 0;
    // A missing or still empty file yields no number; `_port` then stays 0 and the loop tries
    // again after 10 ms.
    if (in >> port)
      _port = static_cast<std::uint16_t>(port);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (_port == 0) {
    // No object to stop it later: the simulator that never started goes here.
    kill();
    std::error_code ignored;
    std::filesystem::remove_all(_folder, ignored);
    throw std::runtime_error("podsim did not report its port");
  }
}

PodsimProcess::~PodsimProcess() {
  if (_pid > 0) {
    ::kill(_pid, SIGTERM);
    // Reaped before the folder goes, so the simulator is not still writing into it.
    waitFor(_pid);
  }
  std::error_code ignored;
  std::filesystem::remove_all(_folder, ignored);
}

std::string PodsimProcess::address() const { return "http://127.0.0.1:" + std::to_string(_port); }

void PodsimProcess::kill() {
  if (_pid <= 0) return;
  ::kill(_pid, SIGKILL);
  waitFor(_pid);
  _pid = -1;
}

int PodsimProcess::ctl(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {PODSIM_EXECUTABLE, "ctl", "--port", std::to_string(_port)};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv);
}

std::vector<Json> PodsimProcess::journal() const {
  std::vector<Json> entries;
  std::ifstream in(_folder / "journal.jsonl");
  std::string line;
  while (std::getline(in, line)) {
    // Parsing without exceptions turns a half-written last line into a discarded value, which is
    // no object and is skipped; a later read finds it whole.
    Json entry = Json::parse(line, nullptr, false);
    if (entry.is_object()) entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<Json> PodsimProcess::waitForJournal(const std::function<bool(const Json&)>& matches,
                                                  std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    for (const auto& entry : journal()) {
      if (matches(entry)) return entry;
    }
    // Checked after the search, so the journal is read at least once even with a timeout of zero.
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace vendor_test
