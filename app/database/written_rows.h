#pragma once

#include <QHash>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "database/device.h"
#include "database/record_fields.h"
#include "database/sql_statement.h"
#include "database/sqlite_connection.h"

// The device rows a committed batch inserted (a sync's new list), handed to the change streams
// that run after the batch, so that a device list takes them instead of reading 10,000 rows
// back from the file.
//
// They stand for the file only while it has not changed since the commit (the connection's
// change mark), and only when every value is one that the table stores and reads back as it
// was written, or as a read would give it (a price 5 reads back 5.0). Anything else, and the
// stream reads the file as it always does.
class WrittenRows {
 public:
  // The inserted rows of a batch, by row key, each as a read of its row would give it.
  using DeviceIndex = QHash<qint64, const Device*>;

  // Taken on the worker right after the batch's commit: its inserts of whole device rows. None
  // when it inserted none, or when a later statement of the batch wrote "devices" otherwise
  // (its rows then no longer are the ones inserted).
  static std::shared_ptr<const WrittenRows> ofBatch(const std::vector<SqlWrite>& statements,
                                                    SqliteConnection& connection);

  // On the worker: the inserted device rows while they still stand for the file; null when
  // something was written since, or when a value would not read back as the row holds it.
  const DeviceIndex* devices(SqliteConnection& connection) const;

 private:
  using Rows = record_fields::RecordRows<Device>;
  struct Inserted {
    std::shared_ptr<const Rows> rows;
    std::size_t row;
  };

  WrittenRows(std::vector<Inserted> inserted, SqliteConnection::ChangeMark mark)
      : _inserted(std::move(inserted)), _mark(mark) {}
  void index(SqliteConnection& connection) const;

  std::vector<Inserted> _inserted;
  SqliteConnection::ChangeMark _mark;
  // Built once, by the first stream that asks (all of them run on the worker).
  mutable std::once_flag _indexed;
  mutable std::optional<DeviceIndex> _index;
  mutable std::vector<std::unique_ptr<Device>> _adjusted;  // rows whose read form differs
};

// How the table stores a column, by SQLite's rules on its declared type.
enum class ColumnAffinity { text, numeric, integer, real, blob };
ColumnAffinity affinityOf(const QString& declaredType);

// The device as reading its row back from a table of these column affinities would give it
// (by column name, as the table declares them), when every value survives the trip; none when
// one would not (text that the table would turn into a number, say). `key` is the row key the
// insert gave in place of the id.
std::optional<Device> storedForm(const Device& device, qint64 key,
                                 const QHash<QString, ColumnAffinity>& columns);
