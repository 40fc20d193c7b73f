#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// The log file: opened once, emptying an existing file, and written entry by entry. Runs only
// on the log's writer thread.
class BrixLogOut {
 public:
  explicit BrixLogOut(QString path) : _path(std::move(path)) {}

  // Opens the file for writing (UTF-8), replacing what an earlier run left. A missing folder
  // leaves the log closed and later entries are dropped.
  void init();
  // Writes one entry: its lines joined by "\n", then "\n".
  void output(const QStringList& lines);

  const QString& path() const { return _path; }

 private:
  QString _path;
  bool _overrideExisting = true;
  QFile _file;
};
