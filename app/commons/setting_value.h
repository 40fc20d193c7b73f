#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <concepts>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

#include "settings/persistent_data.h"

// A value read from or given to the settings by key (Global::getPersistentData and
// Global::setPersistentData): none, a boolean, an integer, a real number, a text, a date and
// time, a map of text to optional text, a list of texts, or the settings record. Maps, lists
// and the record are shared objects, so a reader gets the very object the record holds.
class SettingValue {
 public:
  using Record = std::shared_ptr<PersistentData>;
  using Variant = std::variant<std::monostate, bool, qint64, double, QString, QDateTime,
                               SharedTextMap, SharedTextList, Record>;

  SettingValue() = default;
  SettingValue(std::nullopt_t) {}
  SettingValue(bool value) : _value(value) {}
  template <std::integral I>
  requires(!std::same_as<I, bool>) SettingValue(I value) : _value(static_cast<qint64>(value)) {}
  SettingValue(double value) : _value(value) {}
  SettingValue(QString value) : _value(std::move(value)) {}
  SettingValue(const char* value) : _value(QString::fromUtf8(value)) {}
  SettingValue(QDateTime value) : _value(std::move(value)) {}
  // A null object is none.
  SettingValue(SharedTextMap value) { assignUnlessNull(std::move(value)); }
  SettingValue(SharedTextList value) { assignUnlessNull(std::move(value)); }
  SettingValue(Record value) { assignUnlessNull(std::move(value)); }
  template <class T>
  SettingValue(std::optional<T> value) {
    if (value) *this = SettingValue(std::move(*value));
  }

  // A fresh map or list with the given entries, e.g. map({{"user", account}}).
  static SettingValue map(std::initializer_list<TextMap::Entry> entries);
  static SettingValue list(QStringList items);

  bool isNone() const { return std::holds_alternative<std::monostate>(_value); }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(_value);
  }
  // The value as T, or null when it holds another kind.
  template <class T>
  const T* get() const {
    return std::get_if<T>(&_value);
  }
  const Variant& variant() const { return _value; }

  // Same kind and value; maps, lists and records compare as objects (the same object).
  bool operator==(const SettingValue& other) const = default;

 private:
  template <class T>
  void assignUnlessNull(std::shared_ptr<T> value) {
    if (value) _value = std::move(value);
  }

  Variant _value;
};

// A value of another kind than the key takes, given to Global::setPersistentData. The record
// is left as it was.
class SettingTypeError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};
