/*
 * Writes log entries to one file, opened by init before the first output; failures go to standard
 * error and are not thrown.
 */
#include "commons/log/brix_logs_output.h"

#include <cstdio>

void BrixLogOut::init() {
  _file.setFileName(_path);
  const auto mode =
      QIODevice::WriteOnly | (_overrideExisting ? QIODevice::Truncate : QIODevice::Append);
  if (!_file.open(mode)) {
    std::fprintf(stderr, "application log: cannot open %s: %s\n", qPrintable(_path),
                 qPrintable(_file.errorString()));
  }
}

void BrixLogOut::output(const QStringList& lines) {
  if (!_file.isOpen()) return;
  const QByteArray bytes = (lines.join(u'\n') + u'\n').toUtf8();
  // Flushed per entry, so that a crash of the process afterwards does not lose it.
  if (_file.write(bytes) != bytes.size() || !_file.flush()) {
    std::fprintf(stderr, "application log: write failed: %s\n", qPrintable(_file.errorString()));
  }
}
