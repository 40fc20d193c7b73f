#include "commons/log/brix_logger.h"

#include <cstdio>
#include <exception>

BrixLogger::BrixLogger(const QString& path, Clock clock)
    : _output(path), _clock(std::move(clock)), _writer([this] { run(); }) {
  enqueue([this] { _output.init(); });
}

BrixLogger::~BrixLogger() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_all();
  _writer.join();
}

void BrixLogger::log(const QString& message, const std::optional<QString>& error,
                     const std::optional<stacktrace::StackTrace>& stack) {
  if (!_filter.shouldLog()) return;
  const QDateTime time = _clock();
  if (!error) {
    const QStringList lines = _printer.messageLines(time, message);
    enqueue([this, lines] { _output.output(lines); });
    return;
  }
  // Making the text lines may fail (an error's text form); that reaches the caller, as it
  // should. The stack is taken here, the caller's own, but as bare addresses: turning them into
  // functions, files and lines reads the binaries' debug information (hundreds of milliseconds
  // the first time), which the writer thread does instead of the caller (often the GUI thread).
  const QStringList head = _printer.errorLines(*error);
  const QStringList tail = _printer.messageLines(time, message);
  std::optional<stacktrace::StackAddresses> addresses;
  if (!stack) addresses = stacktrace::StackAddresses::current();
  enqueue([this, head, tail, stack, addresses = std::move(addresses)] {
    QStringList lines = head;
    lines << _printer.stackLines(stack ? *stack : addresses->resolve());
    lines << tail;
    _output.output(lines);
  });
}

void BrixLogger::flush() {
  std::unique_lock lock(_mutex);
  _idle.wait(lock, [this] { return _jobs.empty() && !_busy; });
}

void BrixLogger::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(_mutex);
    _jobs.push_back(std::move(job));
  }
  _wake.notify_one();
}

void BrixLogger::run() {
  std::unique_lock lock(_mutex);
  for (;;) {
    _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
    if (_jobs.empty()) return;  // stopping and drained
    auto job = std::move(_jobs.front());
    _jobs.pop_front();
    _busy = true;
    lock.unlock();
    try {
      job();
    } catch (const std::exception& error) {
      // A failed write must not reach the caller; it is reported on standard output instead.
      std::printf("application log: %s\n%s", error.what(),
                  stacktrace::StackTrace::current().toString().c_str());
    }
    lock.lock();
    _busy = false;
    if (_jobs.empty()) _idle.notify_all();
  }
}
