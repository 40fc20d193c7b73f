#pragma once

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <variant>

// A JSON number that keeps its kind: an integer stays an integer and a double a double (the
// server's 5 and the table's 5.0 are both kept as they came). Equality and hashing go by value,
// so 5 and 5.0 are equal and hash alike.
class Number {
 public:
  Number(qint64 integer) : _value(integer) {}  // NOLINT: a number converts freely
  Number(double real) : _value(real) {}        // NOLINT

  bool isInteger() const { return std::holds_alternative<qint64>(_value); }
  qint64 integer() const { return std::get<qint64>(_value); }
  double toDouble() const;

  // "5" for the integer 5, "5.0" for the double 5.0, "0.1", "1e+21".
  QString toString() const;
  std::size_t hash() const;

  friend bool operator==(const Number& a, const Number& b);

 private:
  std::variant<qint64, double> _value;
};

// A double as text the way a value of the device records prints it: an integral value keeps
// ".0" ("5.0"), the shortest digits that read back the same, and an exponent only below 1e-6
// or from 1e21 on ("1e-7", "1e+21").
QString doubleText(double value);
