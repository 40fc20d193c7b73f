#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>

// The threads of the runner's transfers. Each transfer runs on a thread of its own with a stop
// flag that the SDK watches (its pause flag); the SDK's part threads end before its call
// returns. Stopping asks every running transfer to stop and waits for its thread, so that no
// transfer outlives the client and the channel it uses.
class ObsTransferThreads {
 public:
  // Runs work(stop flag) on a new thread. The flag stays valid while the work runs and turns
  // non-zero when the transfers are stopped. False when they are being stopped or no thread
  // could be started.
  using Work = std::function<void(int* stopFlag)>;
  bool Start(Work work);

  // Sets every running transfer's stop flag and waits until all their threads have ended.
  // Transfers asked for meanwhile are refused; afterwards new ones start again.
  void StopAll();

  // Transfers whose threads have not ended yet.
  std::size_t Running() const;

  ObsTransferThreads();
  ~ObsTransferThreads();  // stops them all
  ObsTransferThreads(const ObsTransferThreads&) = delete;
  ObsTransferThreads& operator=(const ObsTransferThreads&) = delete;

 private:
  struct Transfer;
  // Joins the threads of transfers that have ended; under the mutex.
  void ReapEndedLocked();

  mutable std::mutex _mutex;
  int _stoppers = 0;  // StopAll calls under way
  std::list<std::unique_ptr<Transfer>> _transfers;
};
