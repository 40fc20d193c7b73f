#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "settings/text_map.h"

// The changes that settings access makes to the record's maps and lists; each returns true
// when it changed something in the sense of Global::setPersistentData.
namespace persistent_data_edits {

// The token update of the remembered logins (`entryName` "token"; "password" for the
// remembered passwords): a given "user" is removed and becomes the account, and a non-empty
// `entryName` text that differs from the account's present value is set for it, which puts a
// removed account back at the end as the newest.
bool updateEntry(TextMap& map, const TextMap& value, const QString& entryName);

// The newest entry takes `text` in its place; true whenever there is an entry.
bool replaceNewestValue(TextMap& map, const QString& text);

// Adds `account` to the list unless it is listed. With `oneMarkPerSuffix` (the expiry-warning
// marks), the first item that ends with the account's suffix (the part after its last "&",
// or all of it) is removed first.
bool markAccount(QStringList& list, const QString& account, bool oneMarkPerSuffix);

// Whether a given list replaces the stored one: not when both have the same length and every
// stored item occurs in the given list.
bool listReplaces(const QStringList& stored, const QStringList& given);

// The factor of a zoom level: "150%" 1.5 ... "40%" 0.4; any other text 1.0.
double zoomFactor(const QString& zoomLevel);

}  // namespace persistent_data_edits
