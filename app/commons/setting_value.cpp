/*
 * Builds map and list values around newly allocated shared objects, so they share nothing with
 * existing settings.
 */
#include "commons/setting_value.h"

SettingValue SettingValue::map(std::initializer_list<TextMap::Entry> entries) {
  return SettingValue(std::make_shared<TextMap>(entries));
}

SettingValue SettingValue::list(QStringList items) {
  return SettingValue(std::make_shared<QStringList>(std::move(items)));
}
