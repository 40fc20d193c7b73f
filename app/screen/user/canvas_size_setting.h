#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The initial canvas size of control windows, kept in the settings as "resolution": the choice
// (0 to 3 a preset, 4 a custom size), the width and the height joined by ",", or "-1" for none.
namespace canvas_size_setting {

struct Preset {
  int width;
  int height;
};

inline constexpr std::array<Preset, 4> presets{{{288, 512}, {360, 640}, {540, 960}, {720, 1080}}};
inline constexpr int customChoice = 4;
inline constexpr int maxCustomWidth = 1600;
inline constexpr int maxCustomHeight = 2560;

// What a stored value says: the checked choice (none for an empty or "-1" value) and, for a
// custom size, its two texts ("0" for a part that is not an integer).
struct Selection {
  std::optional<int> choice;
  QString customWidth;
  QString customHeight;
};

Selection read(const QString& stored);

// The integer of a text, 0 when it is not one.
int integerOrZero(const QString& text);
// The text kept for a custom side: the text itself when it is an integer, else "0".
QString integerTextOrZero(const QString& text);

// The stored texts of each choice.
QString presetValue(int choice);
QString customValue(const QString& width, const QString& height);
inline const QString noneValue = QStringLiteral("-1");

// "288*512".
QString presetLabel(int choice);

}  // namespace canvas_size_setting
