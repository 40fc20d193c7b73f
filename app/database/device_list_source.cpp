#include "database/device_list_source.h"

#include <optional>

#include "database/devices_table.h"
#include "database/written_rows.h"

namespace {

// The list from the batch's rows in the order of the file's keys; none when a key is not one of
// the batch's rows (a sync of one group leaves the other groups' rows in place).
std::optional<std::vector<Device>> fromWritten(SqliteConnection& connection, const SqlQuery& keys,
                                               const WrittenRows::DeviceIndex& inserted) {
  const SqlResult ordered = connection.query(keys.sql, keys.params);
  std::vector<const Device*> found;
  found.reserve(ordered.size());
  for (const SqlRow& row : ordered) {
    const auto* key = row.values().empty() ? nullptr : std::get_if<qint64>(&row.values().front());
    const Device* device = key == nullptr ? nullptr : inserted.value(*key, nullptr);
    if (device == nullptr) return std::nullopt;
    found.push_back(device);
  }
  std::vector<Device> list;
  list.reserve(found.size());
  for (const Device* device : found) list.push_back(*device);
  return list;
}

}  // namespace

std::vector<Device> readDeviceList(SqliteConnection& connection, const SqlQuery& rows,
                                   const SqlQuery& keys, const WrittenRows* written) {
  if (written != nullptr) {
    if (const WrittenRows::DeviceIndex* inserted = written->devices(connection)) {
      if (auto list = fromWritten(connection, keys, *inserted)) return std::move(*list);
    }
  }
  return Devices::mapAll(connection.query(rows.sql, rows.params));
}
