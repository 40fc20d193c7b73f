/*
 * Turns JSON records into rows, reads and formats their values, and orders them for the header
 * sort. A null field is never stored, so the lookups treat it like a field that was not sent.
 * RecordSort decides which column and direction apply; those two are what sortRows and sortIcon
 * take as arguments.
 */
#include "screen/device/records/record_rows.h"

#include <algorithm>

namespace record_rows {

RecordRow fromJson(const Json& object) {
  RecordRow row;
  // Anything but an object gives an empty row, not an error.
  if (!object.is_object()) return row;
  for (const auto& [key, value] : object.items()) {
    const QString name = QString::fromStdString(key);
    if (value.is_string()) {
      row[name] = QString::fromStdString(value.get<std::string>());
    } else if (value.is_number_integer()) {
      row[name] = value.get<std::int64_t>();
    } else if (!value.is_null()) {
      // Fractions, booleans, arrays and objects arrive here and become texts, so they sort as
      // texts too: "10.5" comes before "9.5".
      row[name] = QString::fromStdString(value.dump());
    }
  }
  return row;
}

RecordValue valueOf(const RecordRow& row, const QString& key) {
  const auto found = row.find(key);
  return found == row.end() ? RecordValue{} : found->second;
}

QString displayText(const RecordValue& value) {
  if (const auto* text = std::get_if<QString>(&value)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return QString::number(*number);
  if (const auto* duration = std::get_if<methods::Duration>(&value)) {
    return methods::formatDuration(*duration, {.onlyShowDaysBeyond = std::nullopt});
  }
  return {};
}

std::optional<QString> textOf(const RecordRow& row, const QString& key) {
  const auto found = row.find(key);
  if (found == row.end()) return std::nullopt;
  if (const auto* text = std::get_if<QString>(&found->second)) return *text;
  return std::nullopt;
}

void sortRows(std::vector<RecordRow>& rows, const QString& key, SortDirection direction) {
  if (direction == SortDirection::none) return;
  const bool descending = direction == SortDirection::descending;
  // Descending swaps the comparison and does not reverse the result, so equal values keep their
  // present order in both directions: a=2, b=1, c=2 becomes a, c, b.
  std::stable_sort(rows.begin(), rows.end(), [&](const RecordRow& a, const RecordRow& b) {
    const auto left = a.find(key);
    const auto right = b.find(key);
    if (left == a.end() || right == b.end()) return false;
    const bool less = left->second < right->second;
    const bool greater = right->second < left->second;
    return descending ? greater : less;
  });
}

QString sortIcon(const QString& columnKey, const std::optional<QString>& sortColumn,
                 SortDirection direction) {
  // With no sort column the optional is empty and differs from every key, so the neutral icon is
  // chosen.
  if (sortColumn != columnKey || direction == SortDirection::none) {
    return QStringLiteral("assets/svg/auth_sort_init.svg");
  }
  return direction == SortDirection::ascending ? QStringLiteral("assets/svg/auth_sort_asc.svg")
                                               : QStringLiteral("assets/svg/auth_sort_desc.svg");
}

}  // namespace record_rows

// Tapping one column three times gives ascending, descending, ascending; tapping another then
// starts at ascending. A request without a column while one is set clears the sort and still
// answers true, but leaves sortOnly false, so the reload fetches in the server's order.
bool RecordSort::apply(const std::optional<QString>& requested) {
  if (requested != column) {
    column = requested;
    direction = requested ? SortDirection::ascending : SortDirection::none;
    sortOnly = requested.has_value();
    return true;
  }
  // No column before and none now: there is nothing to flip, so a plain refresh reloads only when
  // forced.
  if (!requested) return false;
  direction =
      direction == SortDirection::ascending ? SortDirection::descending : SortDirection::ascending;
  sortOnly = true;
  return true;
}

void RecordSort::clear() {
  column.reset();
  direction = SortDirection::none;
  sortOnly = false;
}
