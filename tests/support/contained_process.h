#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QProcess>

namespace test_support {

// A program a case starts that leaves nothing running behind the case, however it ends: it leads
// a process group of its own, so a program it starts in turn (the program a tracer or a launcher
// runs) is in that group too, and the whole group is killed (SIGKILL) and the program reaped when
// the object goes while it still runs. It also dies with the test process, should that crash or
// be killed: the kernel kills it when the thread that started it ends, so start it from the test's
// main thread, which lasts as long as the process.
class ContainedProcess : public QProcess {
 public:
  ContainedProcess() {
    // Between fork and exec: system calls only. A parent gone before the death signal was asked
    // for would never send it.
    setChildProcessModifier([parent = ::getpid()] {
      ::setpgid(0, 0);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
    });
  }
  ~ContainedProcess() override { killGroup(); }
  ContainedProcess(const ContainedProcess&) = delete;
  ContainedProcess& operator=(const ContainedProcess&) = delete;

  // Kills the program and everything it started, and reaps the program; nothing when it has
  // ended.
  void killGroup() {
    if (state() == QProcess::Starting) waitForStarted(-1);
    // Not yet reaped while it runs, so the group's number is still the program's own.
    const auto leader = static_cast<pid_t>(processId());
    if (state() == QProcess::NotRunning || leader <= 0) return;
    if (::kill(-leader, SIGKILL) != 0) ::kill(leader, SIGKILL);
    waitForFinished(-1);
  }
};

}  // namespace test_support
