#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class DatabaseWorker;
class WrittenRows;

// The open change streams of one database, each with the tables its query reads. Lives on the
// GUI thread: streams are added and removed there, and completed writes are reported there.
class TableWatchers {
 public:
  // Submits a stream's query; `written` holds the rows of the write that woke it, if any.
  using Refresh =
      std::function<void(DatabaseWorker&, const std::shared_ptr<const WrittenRows>& written)>;

  explicit TableWatchers(DatabaseWorker& worker) : _worker(&worker) {}

  // Adds a stream that follows `tables`; `refresh` submits its query. Runs it once at once.
  // Returns the stream's key for remove().
  quint64 add(const QStringList& tables, Refresh refresh);
  void remove(quint64 key);

  // A write to `tables` has completed (committed): every stream that follows one of them runs
  // its query again, given the rows the write inserted when it hands them over.
  void tablesChanged(const QSet<QString>& tables,
                     const std::shared_ptr<const WrittenRows>& written = nullptr);

  // The database is closing: streams stop, and later reports do nothing.
  void close();
  bool isClosed() const { return _worker == nullptr; }

 private:
  struct Watch {
    QSet<QString> tables;
    Refresh refresh;
  };

  DatabaseWorker* _worker;
  quint64 _nextKey = 1;
  std::map<quint64, Watch> _watches;
};
