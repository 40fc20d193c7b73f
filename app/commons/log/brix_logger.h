#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "commons/log/brix_log_filter.h"
#include "commons/log/brix_log_printer.h"
#include "commons/log/brix_logs_output.h"

// The logging facility behind BrixLogs: filter, printer and file output, with the file work on
// a writer thread of its own so that callers never wait for the disk. Entries are written in
// the order of the calls. The file is opened (and emptied) when the facility is created.
class BrixLogger {
 public:
  using Clock = std::function<QDateTime()>;

  explicit BrixLogger(const QString& path, Clock clock = &QDateTime::currentDateTime);
  ~BrixLogger();  // writes what is queued, then stops the writer
  BrixLogger(const BrixLogger&) = delete;
  BrixLogger& operator=(const BrixLogger&) = delete;

  // Makes the entry's text lines at once and queues them for the file; the stack (the caller's
  // when none is given) is taken at once and made into lines on the writer thread.
  void log(const QString& message, const std::optional<QString>& error,
           const std::optional<stacktrace::StackTrace>& stack);

  // Waits until every entry queued so far is in the file.
  void flush();

 private:
  void enqueue(std::function<void()> job);
  void run();

  MyFilter _filter;
  BrixLogPrinter _printer;
  BrixLogOut _output;
  Clock _clock;

  std::mutex _mutex;
  std::condition_variable _wake;
  std::condition_variable _idle;
  std::deque<std::function<void()>> _jobs;
  bool _busy = false;
  bool _stopping = false;
  std::thread _writer;
};
