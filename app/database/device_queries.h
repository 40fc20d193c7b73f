#pragma once

#include <QSet>
#include <QString>
#include <optional>

#include "database/sql_statement.h"

// What the device lists ask of the device table: the group to show, the keyword and the sort
// fields with their directions. Every field may be none.
//
// groupId: none or blank gives the grouped form (devices ordered by their group first); "all"
// every device; "none" the devices of no known group; any other value that group's devices.
// groupSortField: "grpName" or "sort" orders the groups of the grouped form by name or custom
// order. sortField: "endTime", "name" (not while a keyword is given) or "sort" orders the
// devices within a group. A sort type of exactly "DESC" sorts that field descending; anything
// else ascending. Other field names are ignored.
struct DeviceListFilter {
  std::optional<QString> groupId{};
  std::optional<QString> groupSortField{};
  std::optional<QString> groupSortType{};
  std::optional<QString> keyword{};  // matched inside the name; "%" and "_" act as wildcards
  std::optional<QString> sortField{};
  std::optional<QString> sortType{};
};

// The SELECTs of the device lists and the group summary. Only rows of the service's own
// supplier code ("lumoyun") are ever selected. Every value given by a caller is a bound
// parameter; field names and directions are written only when they are one of the fixed names.
namespace device_queries {

// The supplier code of the service's own phones, the only ones the lists show.
inline const QString ownSupplierCode = QStringLiteral("lumoyun");

// The devices that pass the filter, in display order: those of `ids` only when given (an empty
// set selects none), at most `count` when it is 1 or more. Its rows read with Devices::map.
SqlQuery devices(const std::optional<QSet<QString>>& ids, const DeviceListFilter& filter,
                 std::optional<qint64> count);
// The same selection in the same order, as the row keys alone (the first column, "id").
SqlQuery deviceKeys(const std::optional<QSet<QString>>& ids, const DeviceListFilter& filter,
                    std::optional<qint64> count);

// Every group of the own supplier code once, with the number of its devices whose name
// contains the keyword as "dvsCount"; columns "grpId", "grpName", "sort", "isDefault".
SqlQuery groupSummary(const std::optional<QString>& keyword,
                      const std::optional<QString>& sortField,
                      const std::optional<QString>& sortType);

}  // namespace device_queries
