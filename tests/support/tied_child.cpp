#include "tied_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

extern char** environ;

namespace test_support {

namespace {

// Between fork and exec only async-signal-safe calls: the child asks to die with its parent's
// forking thread, checks that the parent had not gone before that, takes its streams and becomes
// the program. A program that cannot be run says why on a pipe that its exec would close, so that
// it is reported as not started (-1), as posix_spawn does.
pid_t forkTiedChild(const ChildStart& start, char* const* argv) {
  int failure[2];
  if (::pipe2(failure, O_CLOEXEC) != 0) return -1;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(failure[0]);
    if (start.ownGroup) ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    if (start.input >= 0) ::dup2(start.input, STDIN_FILENO);
    if (start.output >= 0) ::dup2(start.output, STDOUT_FILENO);
    if (start.error >= 0) ::dup2(start.error, STDERR_FILENO);
    ::execve(argv[0], argv, environ);
    const int error = errno;
    (void)!::write(failure[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(failure[1]);
  // Both sides set the group, so it is in place whichever runs first.
  if (pid > 0 && start.ownGroup) ::setpgid(pid, pid);
  int error = 0;
  ssize_t got;
  do {
    got = pid > 0 ? ::read(failure[0], &error, sizeof error) : 0;
  } while (got < 0 && errno == EINTR);
  ::close(failure[0]);
  if (pid > 0 && got > 0) {
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

// The thread every child is forked from. It is never joined and its object never destroyed, so
// it lasts until the process ends, and a child's death signal comes with that end and not with
// the end of whichever thread asked for the child.
class Forker {
 public:
  static Forker& get() {
    static Forker* forker = new Forker;
    return *forker;
  }

  pid_t fork(const ChildStart& start, char* const* argv) {
    std::packaged_task<pid_t()> task([&] { return forkTiedChild(start, argv); });
    std::future<pid_t> forked = task.get_future();
    {
      std::lock_guard lock(_mutex);
      _tasks.push_back(std::move(task));
    }
    _posted.notify_one();
    return forked.get();
  }

 private:
  Forker() {
    std::thread([this] {
      for (;;) {
        std::unique_lock lock(_mutex);
        _posted.wait(lock, [this] { return !_tasks.empty(); });
        std::packaged_task<pid_t()> task = std::move(_tasks.front());
        _tasks.pop_front();
        lock.unlock();
        task();
      }
    }).detach();
  }

  std::mutex _mutex;
  std::condition_variable _posted;
  std::deque<std::packaged_task<pid_t()>> _tasks;
};

}  // namespace

pid_t startTiedChild(const ChildStart& start) {
  std::vector<char*> argv;
  for (const std::string& arg : start.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return Forker::get().fork(start, argv.data());
}

}  // namespace test_support
