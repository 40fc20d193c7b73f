#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <compare>
#include <cstdint>
#include <optional>

// The connection state of a phone as the device views show it: the code kept in the phone's
// connection entry, with its label and colour.
class CloudPhoneState {
 public:
  static const CloudPhoneState expired;    // -5
  static const CloudPhoneState failed;     // -4
  static const CloudPhoneState busying;    // -3
  static const CloudPhoneState closed;     // -2
  static const CloudPhoneState paused;     // -1
  static const CloudPhoneState idle;       // 0
  static const CloudPhoneState starting;   // 1
  static const CloudPhoneState success;    // 2
  static const CloudPhoneState streaming;  // 3

  // Every value in declaration order (ascending code).
  static const std::array<CloudPhoneState, 9>& values();
  // The value with this code; idle for an unknown code or none.
  static const CloudPhoneState& fromCode(std::optional<std::int64_t> code);

  int code() const { return _code; }
  const QString& text() const { return _text; }
  const QColor& color() const { return _color; }

  int compareTo(const CloudPhoneState& other) const { return _code - other._code; }
  std::strong_ordering operator<=>(const CloudPhoneState& other) const {
    return _code <=> other._code;
  }
  bool operator==(const CloudPhoneState& other) const { return _code == other._code; }

  // "CloudPhoneState(-4, "失败")", for diagnostics.
  QString toString() const;

 private:
  CloudPhoneState(int code, QString text, QRgb color)
      : _code(code), _text(std::move(text)), _color(QColor::fromRgba(color)) {}

  int _code;
  QString _text;
  QColor _color;
};
