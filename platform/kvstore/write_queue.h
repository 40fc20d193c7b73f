#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "box_file.h"

namespace kvstore {

// Writes whole files on a thread of its own, one after the other in the order they were
// queued, so callers never wait for the disk.
class WriteQueue {
 public:
  // Called on the writer thread once the file is written (true) or the write failed (false).
  // It must not wait for the queue.
  using Done = std::function<void(bool written)>;

  explicit WriteQueue(RenameFunction rename);
  ~WriteQueue();  // writes what is queued, then stops the thread
  WriteQueue(const WriteQueue&) = delete;
  WriteQueue& operator=(const WriteQueue&) = delete;

  void enqueue(std::filesystem::path path, std::string bytes, Done done);
  // Queues a write that is not made: in its turn, `done` is told false (a box whose saves are
  // held back).
  void enqueueHeld(Done done);
  // Waits until every write queued so far has finished.
  void flush();

 private:
  struct Job {
    std::filesystem::path path;
    std::string bytes;
    Done done;
    bool held = false;
  };
  void run();

  RenameFunction _rename;
  std::mutex _mutex;
  std::condition_variable _wake;
  std::condition_variable _idle;
  std::deque<Job> _jobs;
  bool _busy = false;
  bool _stopping = false;
  std::thread _writer;
};

}  // namespace kvstore
