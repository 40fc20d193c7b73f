#include "write_queue.h"

namespace kvstore {

WriteQueue::WriteQueue(RenameFunction rename)
    : _rename(rename ? std::move(rename) : RenameFunction(&renameFile)),
      _writer([this] { run(); }) {}

WriteQueue::~WriteQueue() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_all();
  _writer.join();
}

void WriteQueue::enqueue(std::filesystem::path path, std::string bytes, Done done) {
  {
    std::lock_guard lock(_mutex);
    _jobs.push_back(Job{std::move(path), std::move(bytes), std::move(done)});
  }
  _wake.notify_one();
}

void WriteQueue::enqueueHeld(Done done) {
  {
    std::lock_guard lock(_mutex);
    _jobs.push_back(Job{{}, {}, std::move(done), true});
  }
  _wake.notify_one();
}

void WriteQueue::flush() {
  std::unique_lock lock(_mutex);
  _idle.wait(lock, [this] { return _jobs.empty() && !_busy; });
}

void WriteQueue::run() {
  std::unique_lock lock(_mutex);
  for (;;) {
    _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
    if (_jobs.empty()) return;  // stopping and drained
    Job job = std::move(_jobs.front());
    _jobs.pop_front();
    _busy = true;
    lock.unlock();
    bool written = false;
    try {
      written = !job.held && writeFileAtomically(job.path, job.bytes, _rename);
    } catch (...) {
      written = false;  // a failed save leaves the previous file; it is reported to `done`
    }
    try {
      if (job.done) job.done(written);
    } catch (...) {
      // The writer thread must survive a faulty callback; the caller learns nothing more.
    }
    lock.lock();
    _busy = false;
    if (_jobs.empty()) _idle.notify_all();
  }
}

}  // namespace kvstore
