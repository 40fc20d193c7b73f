#pragma once

// The rows of the record tables (authorisations, transfers, the phones of a transfer): one map
// from column key to value per record, with the header sort that reorders the rows in hand.

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "commons/methods.h"
#include "commons/network/model/json_reader.h"

// A cell's value: absent, a text, a whole number or a duration.
using RecordValue = std::variant<std::monostate, QString, std::int64_t, methods::Duration>;
using RecordRow = std::map<QString, RecordValue>;

enum class SortDirection { none, ascending, descending };

namespace record_rows {

// A record's JSON object as a row: texts and whole numbers kept, anything else as its JSON
// text, nulls left out.
RecordRow fromJson(const Json& object);

// The value under `key`, absent when the row has none.
RecordValue valueOf(const RecordRow& row, const QString& key);
// The value as a cell shows it: "" when absent, a duration through methods::formatDuration
// with no day threshold.
QString displayText(const RecordValue& value);
// A text value, none for any other kind.
std::optional<QString> textOf(const RecordRow& row, const QString& key);

// Reorders the rows by their values under `key`: texts, numbers and durations in their natural
// order (an absent value and values of different kinds by kind: absent, text, number,
// duration), reversed when descending; rows that lack the key compare equal to every row.
// The sort is stable.
void sortRows(std::vector<RecordRow>& rows, const QString& key, SortDirection direction);

// The icon after a sortable header: "assets/svg/auth_sort_init.svg" unless the column is the
// sort column, else "assets/svg/auth_sort_asc.svg" or "assets/svg/auth_sort_desc.svg".
QString sortIcon(const QString& columnKey, const std::optional<QString>& sortColumn,
                 SortDirection direction);

}  // namespace record_rows

// The header sort of a record source: a column, its direction and the flag that makes the next
// page load reorder the rows in hand instead of fetching.
struct RecordSort {
  std::optional<QString> column;
  SortDirection direction = SortDirection::none;
  bool sortOnly = false;

  // A different column is stored (none drops the sort; a column sorts ascending and asks for a
  // reorder); the same column, when set, flips the direction and asks for a reorder. Answers
  // whether anything changed.
  bool apply(const std::optional<QString>& requested);
  // Drops the sort without asking for a reorder.
  void clear();
};
