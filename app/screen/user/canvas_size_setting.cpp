/*
 * Converts the stored setting text to a choice with its size texts, and back. When reading, the
 * first comma-separated part alone decides the choice; a preset's stored width and height are
 * ignored, since its size comes from the table.
 */
#include "screen/user/canvas_size_setting.h"

namespace canvas_size_setting {

namespace {

std::optional<int> integerOf(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

Selection read(const QString& stored) {
  Selection selection;
  // Splitting gives at least one part even for an empty text, so front() has an element. "4,800"
  // reads as custom, width "800", height "0".
  const QStringList parts = stored.split(QLatin1Char(','));
  const QString& first = parts.front();
  if (first == QString::number(customChoice)) {
    selection.choice = customChoice;
    selection.customWidth = integerTextOrZero(parts.value(1));
    selection.customHeight = integerTextOrZero(parts.value(2));
    return selection;
  }
  for (int choice = 0; choice < static_cast<int>(presets.size()); ++choice) {
    if (first == QString::number(choice)) selection.choice = choice;
  }
  return selection;
}

int integerOrZero(const QString& text) { return integerOf(text).value_or(0); }

QString integerTextOrZero(const QString& text) {
  return integerOf(text) ? text : QStringLiteral("0");
}

QString presetValue(int choice) {
  // at() throws std::out_of_range for customChoice or a negative choice; 1 yields "1,360,640".
  const Preset& preset = presets.at(static_cast<std::size_t>(choice));
  return QStringLiteral("%1,%2,%3").arg(choice).arg(preset.width).arg(preset.height);
}

QString customValue(const QString& width, const QString& height) {
  return QString::number(customChoice) + QLatin1Char(',') + width + QLatin1Char(',') + height;
}

QString presetLabel(int choice) {
  const Preset& preset = presets.at(static_cast<std::size_t>(choice));
  return QStringLiteral("%1*%2").arg(preset.width).arg(preset.height);
}

}  // namespace canvas_size_setting
