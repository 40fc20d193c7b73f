/*
 * Keeps the entries in a vector and finds keys by a linear scan, so insertion order survives and
 * lookups slow down as the map grows. Keys stay unique because set, which the constructor also
 * uses, overwrites a present key instead of appending.
 */
#include "settings/text_map.h"

#include <algorithm>

TextMap::TextMap(std::initializer_list<Entry> entries) {
  for (const auto& [key, value] : entries) set(key, value);
}

std::vector<TextMap::Entry>::const_iterator TextMap::position(const QString& key) const {
  return std::find_if(_entries.begin(), _entries.end(),
                      [&](const Entry& entry) { return entry.first == key; });
}

const std::optional<QString>* TextMap::find(const QString& key) const {
  const auto it = position(key);
  return it == _entries.end() ? nullptr : &it->second;
}

void TextMap::set(const QString& key, std::optional<QString> value) {
  const auto it = position(key);
  if (it == _entries.end()) {
    _entries.emplace_back(key, std::move(value));
  } else {
    // position yields a const iterator, so the entry is reached for writing through its index.
    _entries[static_cast<std::size_t>(it - _entries.begin())].second = std::move(value);
  }
}

bool TextMap::remove(const QString& key) {
  const auto it = position(key);
  if (it == _entries.end()) return false;
  _entries.erase(it);
  return true;
}
