/*
 * Shares a list of part indexes among threads that each take the next position from one atomic
 * counter. The calling thread joins them all before it returns, which keeps the locals they use by
 * reference alive.
 */
#include "part_workers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace obs {

void runParts(TransferRun& run, int workers, const std::vector<int>& pending,
              const std::function<void(int, HttpSession&, size_t)>& work) {
  if (pending.empty()) return;
  // 0 or fewer workers count as 1, and 8 workers for 3 parts give 3 threads.
  const size_t count = std::min<size_t>(static_cast<size_t>(std::max(workers, 1)), pending.size());
  run.setWorkers(count);
  std::atomic<size_t> next{0};

  auto loop = [&](size_t slot) {
    try {
      HttpSession session;
      while (!run.stopping()) {
        // Hands each position to one thread only; the counter may pass the end, hence the check.
        const size_t taken = next.fetch_add(1);
        if (taken >= pending.size()) break;
        work(pending[taken], session, slot);
      }
    } catch (const std::exception& error) {
      // An exception that left a thread would end the process, so it becomes the run's failure.
      run.fail(OBS_STATUS_TRANSFER_FAILED, std::string("Internal error: ") + error.what());
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(count);
  for (size_t slot = 0; slot < count; ++slot) {
    try {
      threads.emplace_back(loop, slot);
    } catch (const std::system_error&) {
      break;  // go on with the threads that did start
    }
  }
  // With no thread started, the caller does the work itself as slot 0.
  if (threads.empty()) loop(0);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace obs
