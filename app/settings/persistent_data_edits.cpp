/*
 * Applies incoming settings to the caller's maps and lists in place, and answers two side
 * questions by computation alone: whether a list differs and which factor a zoom text means. The
 * map edits rely on TextMap's order, in which the last entry is the newest. The functions keep no
 * state between calls.
 */
#include "settings/persistent_data_edits.h"

#include <QHash>

namespace persistent_data_edits {

bool updateEntry(TextMap& map, const TextMap& value, const QString& entryName) {
  std::optional<QString> account;
  if (const auto* newest = map.last()) account = newest->first;
  bool changed = false;
  if (const auto* user = value.find(QStringLiteral("user")); user && *user) {
    account = **user;
    // Removing first is what lets the later set append: {a:1, b:2} with user a and text 3 becomes
    // {b:2, a:3}. The removal stands and counts as a change even when no usable text follows.
    changed = map.remove(*account);
  }
  const auto* given = value.find(entryName);
  if (account && given && *given && !(*given)->isEmpty()) {
    // After a removal this finds nothing, so the comparison matters for the account taken from the
    // newest entry, where an equal text changes nothing.
    const auto* present = map.find(*account);
    if (!present || *present != **given) {
      map.set(*account, **given);
      changed = true;
    }
  }
  return changed;
}

bool replaceNewestValue(TextMap& map, const QString& text) {
  const auto* newest = map.last();
  if (!newest) return false;
  map.set(newest->first, text);
  return true;
}

bool markAccount(QStringList& list, const QString& account, bool oneMarkPerSuffix) {
  if (list.contains(account)) return false;
  if (oneMarkPerSuffix) {
    const qsizetype amp = account.lastIndexOf(QLatin1Char('&'));
    // For "u&77" the suffix is "77", so a listed "v&77" makes way for the new mark.
    const QString suffix = amp < 0 ? account : account.mid(amp + 1);
    for (qsizetype i = 0; i < list.size(); ++i) {
      if (list[i].endsWith(suffix)) {
        list.removeAt(i);
        break;
      }
    }
  }
  list.append(account);
  return true;
}

bool listReplaces(const QStringList& stored, const QStringList& given) {
  if (stored.size() != given.size()) return true;
  for (const auto& item : stored) {
    if (!given.contains(item)) return true;
  }
  return false;
}

double zoomFactor(const QString& zoomLevel) {
  static const QHash<QString, double> factors = {
      {QStringLiteral("150%"), 1.5}, {QStringLiteral("120%"), 1.2}, {QStringLiteral("100%"), 1.0},
      {QStringLiteral("90%"), 0.9},  {QStringLiteral("80%"), 0.8},  {QStringLiteral("70%"), 0.7},
      {QStringLiteral("60%"), 0.6},  {QStringLiteral("50%"), 0.5},  {QStringLiteral("40%"), 0.4},
  };
  return factors.value(zoomLevel, 1.0);
}

}  // namespace persistent_data_edits
