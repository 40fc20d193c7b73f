/*
 * Passes a value to the sink method for the type it holds; what remains, monostate, is bound as
 * NULL.
 */
#include "database/sql_statement.h"

void ParameterSink::add(const SqlValue& value) {
  if (const auto* integer = std::get_if<qint64>(&value)) {
    addInteger(*integer);
  } else if (const auto* real = std::get_if<double>(&value)) {
    addReal(*real);
  } else if (const auto* text = std::get_if<QString>(&value)) {
    addText(*text);
  } else {
    addNull();
  }
}
