/*
 * Defines the group table's columns and builds its write statements from a group's non-null
 * values. The methods only return writes; running them is left to the caller, for example as a
 * batch.
 */
#include "database/device_groups_table.h"

// NOT NULL on id matters because SQLite otherwise accepts nulls in a text primary key. The
// defaults take effect only because an insert omits null fields.
DeviceGroups::DeviceGroups()
    : RecordTable<DeviceGroup>(QStringLiteral("device_groups"),
                               {
                                   {"id", "TEXT", "NOT NULL"},
                                   {"name", "TEXT", ""},
                                   {"sort", "INTEGER", "DEFAULT 0"},
                                   {"userId", "INTEGER", ""},
                                   {"parentId", "INTEGER", ""},
                                   {"supplierCode", "TEXT", ""},
                                   {"categoryId", "INTEGER", ""},
                                   {"isDefault", "INTEGER", ""},
                                   {"userProducts", "TEXT", ""},
                                   {"userProductCount", "INTEGER", ""},
                                   {"createTime", "TEXT", ""},
                                   {"updateTime", "TEXT", ""},
                                   {"status", "INTEGER", "DEFAULT 1"},
                               },
                               {QStringLiteral("PRIMARY KEY(id)")}) {}

SqlWrite DeviceGroups::insert(const DeviceGroup& group) const {
  return _writer.insert(group.toColumns());
}

std::vector<SqlWrite> DeviceGroups::insertAll(const std::vector<DeviceGroup>& groups) const {
  std::vector<SqlWrite> writes;
  writes.reserve(groups.size());
  for (const DeviceGroup& group : groups) writes.push_back(insert(group));
  return writes;
}

// A group with id "a" and sort 3 changes only the sort of row "a". A null field leaves its column
// as it was, so this cannot clear a value.
SqlWrite DeviceGroups::update(const DeviceGroup& group) const {
  return _writer.update(group.toColumns(), "id", record_fields::toCell(group.id));
}
