/*
 * Classifies an exception by its dynamic type. Derived types match as well, so
 * ChannelArgumentError, a std::invalid_argument, counts as a programming error.
 */
#include "commons/native/failure_kind.h"

#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <variant>

bool isProgrammingError(const std::exception& error) {
  return dynamic_cast<const std::logic_error*>(&error) != nullptr ||
         dynamic_cast<const std::bad_variant_access*>(&error) != nullptr ||
         dynamic_cast<const std::bad_optional_access*>(&error) != nullptr ||
         dynamic_cast<const std::bad_cast*>(&error) != nullptr;
}
