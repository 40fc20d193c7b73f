// Stands in for a test process holding a pod simulator: it starts one from a thread that ends at
// once, waits until that thread is wholly gone, prints the simulator's process id and port on a
// line, and then waits to be killed.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "podsim_process.h"

int main() {
  std::unique_ptr<vendor_test::PodsimProcess> podsim;
  pid_t starter = 0;
  std::thread([&] {
    starter = static_cast<pid_t>(::syscall(SYS_gettid));
    podsim = std::make_unique<vendor_test::PodsimProcess>(
        std::vector<vendor_test::TestPod>{{"p1", "secret-1", "Phone One"}});
  }).join();
  // The thread's task entry goes only after the kernel is through with its end (which is when a
  // child tied to it would be sent its death signal).
  const std::filesystem::path task = "/proc/self/task/" + std::to_string(starter);
  while (std::filesystem::exists(task)) std::this_thread::yield();
  std::printf("%d %u\n", static_cast<int>(podsim->pid()), unsigned{podsim->port()});
  std::fflush(stdout);
  for (;;) ::pause();
}
