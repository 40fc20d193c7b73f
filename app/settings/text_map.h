#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

// A map of text to optional text that keeps insertion order: setting a key that is present
// keeps its place, removing and setting it again moves it to the end. The remembered logins
// and passwords use the order as recency (the last entry is the newest).
class TextMap {
 public:
  using Entry = std::pair<QString, std::optional<QString>>;

  TextMap() = default;
  TextMap(std::initializer_list<Entry> entries);

  bool isEmpty() const { return _entries.empty(); }
  qsizetype size() const { return static_cast<qsizetype>(_entries.size()); }
  bool contains(const QString& key) const { return find(key) != nullptr; }
  // The value under the key (which may itself be none), or null when the key is absent.
  const std::optional<QString>* find(const QString& key) const;
  const Entry* last() const { return _entries.empty() ? nullptr : &_entries.back(); }
  const std::vector<Entry>& entries() const { return _entries; }

  void set(const QString& key, std::optional<QString> value);
  bool remove(const QString& key);  // true when the key was present
  void clear() { _entries.clear(); }

  // Same entries in the same order.
  bool operator==(const TextMap& other) const = default;

 private:
  std::vector<Entry>::const_iterator position(const QString& key) const;

  std::vector<Entry> _entries;
};
