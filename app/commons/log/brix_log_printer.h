#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "stack_trace.h"

// One entry of the application log, as handed to the printer.
struct BrixLogEntry {
  QString message;
  std::optional<QString> error;                 // the error's text form, when there is one
  std::optional<stacktrace::StackTrace> stack;  // shown only together with an error
  QDateTime time;
};

// Turns an entry into the coloured lines of the log file: the error's lines, up to 30 stack
// lines "#i   frame", then the message line(s) "⛔ yyyy-MM-dd HH:mm:ss [ Level.error ] message".
class BrixLogPrinter {
 public:
  static constexpr int kMaxStackLines = 30;

  QStringList log(const BrixLogEntry& entry) const;

  // The three parts of an entry's lines, in their order, for a caller that makes them apart.
  QStringList errorLines(const QString& error) const;
  QStringList stackLines(const stacktrace::StackTrace& stack) const;
  QStringList messageLines(const QDateTime& time, const QString& message) const;
};

// Replaces the query string of every http(s) address in the text by "?…": API requests carry
// passwords and verification codes in their queries, which must never reach the log.
QString redactUrlQueries(const QString& text);
