#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "database/device.h"
#include "database/record_table.h"

inline const QString kDevicesTable = QStringLiteral("devices");

// The table class of "devices". Its column definitions are the table's first form (field order,
// text ids declared TEXT), used only while a new file is created; the stored table is the one
// of createDevicesTable (database_schema.h).
//
// The id column is SQLite's integer row key: SQLite would silently turn an id such as "1e3",
// " 123" or "123.0" into another key, so only a canonical decimal integer within 64 bits is
// accepted as a device id and anything else is refused before it reaches SQLite.
class Devices : public RecordTable<Device> {
 public:
  Devices();

  // INSERT of the device's columns; fails with a DatabaseException (SQLITE_MISMATCH) when its
  // id cannot be a row key.
  SqlWrite insert(const Device& device) const;
  // The inserts of every device; fails as insert does when any id cannot be a row key, so a
  // list is written whole or not at all. The devices are kept by the writes, not copied.
  std::vector<SqlWrite> insertAll(std::vector<Device> devices) const;
  // UPDATE of the device's non-null columns in the row of its id; refuses an id as insert does.
  SqlWrite update(const Device& device) const;
};

// The row key of a device id: its value when the text is a canonical decimal integer (an
// optional "-", no leading zeros, no blanks) within 64 bits, otherwise none.
std::optional<qint64> deviceRowKey(const std::optional<QString>& id);
