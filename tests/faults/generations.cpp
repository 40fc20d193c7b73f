/*
 * Derives all content from the generation number alone, so a writer and a checker agree without
 * sharing state. The JSON lists and the row lists use the same counts, names and ids, and must
 * change together.
 */
#include "generations.h"

#include <algorithm>

namespace fault_generations {

namespace {

// Cycles through 2, 3 and 4 groups.
int groupCount(int gen) { return 2 + gen % 3; }
// Gives 30 to 54 devices, and 25 generations in a row all differ: generation 4 has 30 + 28 % 25 =
// 33. Ids therefore stay at four digits, which keeps text order equal to number order.
int deviceCount(int gen) { return 30 + (gen * 7) % 25; }
QString groupName(int index, int gen) { return QStringLiteral("grp%1-g%2").arg(index).arg(gen); }
QString deviceName(int index, int gen) { return QStringLiteral("dev%1-g%2").arg(index).arg(gen); }
// Ids as text sort the way the tables list them ("ORDER BY id" on a text key).
QString deviceId(int index) { return QString::number(1000 + index); }

}  // namespace

QString settingText(int gen) {
  // 37 and 1500 share no factor, so a padding length returns only after 1500 generations;
  // generation 41 gets 1517 % 1500 = 17 characters.
  return QStringLiteral("gen=%1;").arg(gen) + QString((gen * 37) % 1500, QLatin1Char('r'));
}

std::optional<int> settingGeneration(const QString& text) {
  if (!text.startsWith(QStringLiteral("gen="))) return std::nullopt;
  const qsizetype end = text.indexOf(QLatin1Char(';'));
  if (end < 0) return std::nullopt;
  bool ok = false;
  const int gen = text.mid(4, end - 4).toInt(&ok);
  // Building the text anew and comparing all of it rejects cut or mixed padding, and also numbers
  // written differently, such as "gen=007;".
  if (!ok || gen < 0 || text != settingText(gen)) return std::nullopt;
  return gen;
}

nlohmann::ordered_json groups(int gen) {
  auto list = nlohmann::ordered_json::array();
  for (int i = 1; i <= groupCount(gen); ++i) {
    list.push_back({{"createTime", "2025-01-01 00:00:00"},
                    {"id", std::to_string(i)},
                    {"name", groupName(i, gen).toStdString()},
                    {"sort", i},
                    {"status", 1},
                    {"supplierCode", "lumoyun"},
                    {"isDefault", 0},
                    {"userId", "9"}});
  }
  return list;
}

nlohmann::ordered_json devices(int gen) {
  auto list = nlohmann::ordered_json::array();
  for (int i = 0; i < deviceCount(gen); ++i) {
    // The group id wraps within this generation's own groups: with 3 groups, device 4 goes to 1 +
    // 4 % 3 = 2.
    list.push_back({{"id", deviceId(i).toStdString()},
                    {"name", deviceName(i, gen).toStdString()},
                    {"groupId", std::to_string(1 + i % groupCount(gen))},
                    {"supplierCode", "lumoyun"},
                    {"endTime", "2027-01-01 00:00:00"},
                    {"freezeStatus", 0},
                    {"price", 39.9}});
  }
  return list;
}

QStringList groupRows(int gen) {
  QStringList rows;
  for (int i = 1; i <= groupCount(gen); ++i) {
    rows.append(QString::number(i) + QLatin1Char(':') + groupName(i, gen));
  }
  // Group ids have a single digit, so sorting the whole "id:name" text sorts by id.
  std::sort(rows.begin(), rows.end());
  return rows;
}

QStringList deviceRows(int gen) {
  QStringList rows;
  for (int i = 0; i < deviceCount(gen); ++i) {
    rows.append(deviceId(i) + QLatin1Char(':') + deviceName(i, gen));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace fault_generations
