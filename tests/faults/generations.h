#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

// What the killed writers write, one numbered generation after another, and how a reader tells
// which generation a file holds. Each generation differs in content and in size, so a file torn
// between two of them reads as neither.
namespace fault_generations {

// The "resolution" setting of generation `gen`: "gen=<gen>;" and a run of padding whose length
// depends on `gen`.
QString settingText(int gen);
// The generation of a setting text, or none when the text is not exactly one generation's.
std::optional<int> settingGeneration(const QString& text);

// The service's group and device lists of generation `gen` (envelope data).
nlohmann::ordered_json groups(int gen);
nlohmann::ordered_json devices(int gen);

// "id:name" of every row of generation `gen`, by id, as the tables hold them after its sync.
QStringList groupRows(int gen);
QStringList deviceRows(int gen);

}  // namespace fault_generations
