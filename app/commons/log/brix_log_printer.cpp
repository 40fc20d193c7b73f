/*
 * Turns the parts of a log entry into coloured lines. Error and message text has its URL queries
 * redacted, then is split at line breaks and coloured piece by piece; stack frames are filtered
 * and numbered. No state is kept between calls, and BrixLogger calls in from both the logging
 * thread and its writer thread.
 */
#include "commons/log/brix_log_printer.h"

#include <QRegularExpression>

namespace {

const QString kColourStart = QStringLiteral("\x1b[38;5;196m");
const QString kColourEnd = QStringLiteral("\x1b[0m");
const QString kSymbol = QStringLiteral("⛔");

QString coloured(const QString& line) { return kColourStart + line + kColourEnd; }

QStringList splitLines(const QString& text) {
  // "\r\n" stands first so that it counts as one break: "a\r\nb" gives two lines, not three with a
  // blank one between.
  return text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

bool startsWithAny(const std::string& text, std::initializer_list<const char*> prefixes) {
  for (const char* prefix : prefixes) {
    if (text.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Frames of the log itself and of the C and C++ runtimes say nothing about the caller's fault.
bool isNoiseFrame(const stacktrace::StackFrame& frame) {
  if (frame.function.empty() && frame.file.empty()) return true;
  if (startsWithAny(frame.function,
                    {"BrixLog", "MyFilter", "stacktrace::", "__libc_", "_start", "__cxa_"})) {
    return true;
  }
  // Only the file name is compared, so "/usr/lib/libc.so.6" matches "libc.so" whatever its folder.
  const auto slash = frame.module.find_last_of('/');
  const std::string module =
      slash == std::string::npos ? frame.module : frame.module.substr(slash + 1);
  return startsWithAny(module, {"libc.so", "libstdc++.so", "libgcc_s.so", "ld-linux"});
}

}  // namespace

QStringList BrixLogPrinter::errorLines(const QString& error) const {
  QStringList lines;
  for (const QString& line : splitLines(redactUrlQueries(error))) lines << coloured(line);
  return lines;
}

QStringList BrixLogPrinter::stackLines(const stacktrace::StackTrace& stack) const {
  QStringList lines;
  int index = 0;
  for (const auto& frame : stack.frames()) {
    // index counts printed frames only, so skipped ones neither use up the limit nor leave gaps in
    // the numbering.
    if (index == kMaxStackLines) break;
    if (isNoiseFrame(frame)) continue;
    lines << coloured(
        QStringLiteral("#%1   %2").arg(index++).arg(QString::fromStdString(frame.toString())));
  }
  return lines;
}

QStringList BrixLogPrinter::messageLines(const QDateTime& time, const QString& message) const {
  QStringList lines;
  const QString head = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                       QStringLiteral(" [ Level.error ] ") + redactUrlQueries(message);
  for (const QString& piece : splitLines(head)) lines << coloured(kSymbol + u' ' + piece);
  return lines;
}

QString redactUrlQueries(const QString& text) {
  static const QRegularExpression address(QStringLiteral(R"((https?://[^\s?#"'<>]*)\?[^\s#"'<>]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
  QString result = text;
  result.replace(address, QStringLiteral("\\1?…"));
  return result;
}
