#include "channels/obs_transfer_threads.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <system_error>
#include <thread>

struct ObsTransferThreads::Transfer {
  std::thread thread;
  int stopFlag = 0;  // read by the SDK with atomic loads
  std::atomic<bool> ended = false;
};

ObsTransferThreads::ObsTransferThreads() = default;

ObsTransferThreads::~ObsTransferThreads() { StopAll(); }

bool ObsTransferThreads::Start(Work work) {
  std::lock_guard lock(_mutex);
  if (_stoppers > 0) return false;
  ReapEndedLocked();
  auto transfer = std::make_unique<Transfer>();
  Transfer* running = transfer.get();
  try {
    transfer->thread = std::thread([running, work = std::move(work)] {
      work(&running->stopFlag);
      running->ended.store(true, std::memory_order_release);
    });
  } catch (const std::system_error& error) {
    spdlog::error("Transfer thread not started: {}", error.what());
    return false;
  }
  _transfers.push_back(std::move(transfer));
  return true;
}

void ObsTransferThreads::StopAll() {
  std::list<std::unique_ptr<Transfer>> stopping;
  {
    std::lock_guard lock(_mutex);
    ++_stoppers;
    stopping.swap(_transfers);
  }
  // The threads are joined without the mutex: their callbacks never take it, but a transfer
  // asked for meanwhile must be refused at once, not wait.
  for (const auto& transfer : stopping) {
    std::atomic_ref<int>(transfer->stopFlag).store(1, std::memory_order_relaxed);
  }
  for (const auto& transfer : stopping) transfer->thread.join();
  std::lock_guard lock(_mutex);
  --_stoppers;
}

std::size_t ObsTransferThreads::Running() const {
  std::lock_guard lock(_mutex);
  std::size_t running = 0;
  for (const auto& transfer : _transfers) {
    if (!transfer->ended.load(std::memory_order_acquire)) ++running;
  }
  return running;
}

void ObsTransferThreads::ReapEndedLocked() {
  for (auto it = _transfers.begin(); it != _transfers.end();) {
    if ((*it)->ended.load(std::memory_order_acquire)) {
      (*it)->thread.join();  // its work is done; the thread is only returning
      it = _transfers.erase(it);
    } else {
      ++it;
    }
  }
}
