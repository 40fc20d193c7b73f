/*
 * Keeps the refresh callbacks by key and reruns those whose tables a write touched, until close()
 * clears the worker pointer and so turns later calls into no-ops.
 */
#include "database/table_watchers.h"

#include <vector>

#include "database/database_worker.h"

quint64 TableWatchers::add(const QStringList& tables, Refresh refresh) {
  const quint64 key = _nextKey++;
  // After closing, the caller still gets a unique key, and remove() simply finds nothing under it.
  if (_worker == nullptr) return key;
  _watches.emplace(key, Watch{QSet<QString>(tables.begin(), tables.end()), refresh});
  refresh(*_worker, nullptr);
  return key;
}

void TableWatchers::remove(quint64 key) { _watches.erase(key); }

void TableWatchers::tablesChanged(const QSet<QString>& tables,
                                  const std::shared_ptr<const WrittenRows>& written) {
  if (_worker == nullptr) return;
  // Copied first: a refresh may add or remove streams.
  std::vector<Refresh> due;
  for (const auto& [key, watch] : _watches) {
    if (watch.tables.intersects(tables)) due.push_back(watch.refresh);
  }
  for (const auto& refresh : due) refresh(*_worker, written);
}

void TableWatchers::close() {
  _watches.clear();
  _worker = nullptr;
}
