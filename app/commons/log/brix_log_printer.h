#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "stack_trace.h"

// Makes the coloured lines of a log entry, in three parts that follow one another in the file:
// the error's lines, up to 30 stack lines "#i   frame", then the message line(s)
// "⛔ yyyy-MM-dd HH:mm:ss [ Level.error ] message". An entry without an error has only the last.
class BrixLogPrinter {
 public:
  static constexpr int kMaxStackLines = 30;

  QStringList errorLines(const QString& error) const;
  QStringList stackLines(const stacktrace::StackTrace& stack) const;
  QStringList messageLines(const QDateTime& time, const QString& message) const;
};

// Replaces the query string of every http(s) address in the text by "?…": API requests carry
// passwords and verification codes in their queries, which must never reach the log.
QString redactUrlQueries(const QString& text);
