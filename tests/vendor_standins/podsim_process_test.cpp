// A pod simulator a test starts ends with the test process however that ends: a stand-in of a
// test process, which started its simulator from a thread gone since, is killed with SIGKILL.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "podsim_process.h"
#include "tied_child.h"

namespace {

using namespace std::chrono_literals;

// Waits until the descriptor can be read (or has ended); false when the bound passed first.
bool readable(int fd, std::chrono::milliseconds bound) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, static_cast<int>(bound.count())) > 0;
}

TEST(PodsimProcess, EndsWithTheProcessHoldingItWhenThatIsKilled) {
  int said[2];
  ASSERT_EQ(::pipe2(said, O_CLOEXEC), 0);
  test_support::ChildStart start;
  start.argv = {PODSIM_HOLDER};
  start.output = said[1];
  const pid_t holder = test_support::startTiedChild(start);
  ::close(said[1]);
  ASSERT_GT(holder, 0);
  // The bounds below only end a hang.
  std::string line;
  char next = 0;
  while (readable(said[0], 60s) && ::read(said[0], &next, 1) == 1 && next != '\n') line += next;
  ::close(said[0]);
  int podsimId = 0;
  unsigned port = 0;
  std::istringstream(line) >> podsimId >> port;
  ASSERT_GT(podsimId, 0) << "the holder said: " << line;
  // A descriptor of the simulator that can be waited on though it is not our child.
  const int podsim = static_cast<int>(::syscall(SYS_pidfd_open, podsimId, 0));
  ASSERT_GE(podsim, 0);
  // It answers, though the thread that started it has ended.
  EXPECT_EQ(vendor_test::runProgram({PODSIM_EXECUTABLE, "ctl", "--port", std::to_string(port),
                                     "add-pod", "p2", "secret-2"}),
            0);

  ASSERT_EQ(::kill(holder, SIGKILL), 0);
  ::waitpid(holder, nullptr, 0);
  const bool gone = readable(podsim, 60s);
  if (!gone) ::syscall(SYS_pidfd_send_signal, podsim, SIGKILL, nullptr, 0);
  ::close(podsim);
  EXPECT_TRUE(gone) << "the pod simulator outlived the process that held it";
}

}  // namespace
