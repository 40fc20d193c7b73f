#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// A failure of the device database: SQLite's (extended) result code and a readable message.
class DatabaseException : public std::runtime_error {
 public:
  DatabaseException(int code, const QString& message)
      : std::runtime_error(message.toStdString()), _code(code) {}

  int code() const { return _code; }
  // The primary result code (SQLITE_CORRUPT, SQLITE_MISMATCH, ...) without the extended bits.
  int primaryCode() const { return _code & 0xff; }
  QString message() const { return QString::fromStdString(what()); }

 private:
  int _code;
};
