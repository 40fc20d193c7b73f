#pragma once

#include <QString>
#include <QtGlobal>
#include <variant>

// One SQLite value as it is bound to a statement or read from a result cell: NULL, a 64-bit
// integer, a double or a text.
using SqlValue = std::variant<std::monostate, qint64, double, QString>;

inline bool isNull(const SqlValue& value) { return std::holds_alternative<std::monostate>(value); }
