#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <typeindex>

#include "type_adapter.h"

namespace kvstore {

// The type adapters of one store, by type id (0 ... 127) and by C++ type.
class AdapterRegistry {
 public:
  // Throws std::invalid_argument for an id out of range or an id or type already taken.
  void add(std::shared_ptr<const TypeAdapterBase> adapter);

  const TypeAdapterBase* byId(std::uint8_t typeId) const;  // null when none
  const TypeAdapterBase* byType(std::type_index type) const;

 private:
  std::array<std::shared_ptr<const TypeAdapterBase>, kMaxTypeId + 1> _adapters;
};

}  // namespace kvstore
