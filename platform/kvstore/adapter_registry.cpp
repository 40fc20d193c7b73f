/*
 * Stores each adapter in the array slot of its type id, so a lookup by id is an index and one by
 * C++ type a scan; the returned pointers stay owned by the registry.
 */
#include "adapter_registry.h"

#include <stdexcept>
#include <string>

namespace kvstore {

void AdapterRegistry::add(std::shared_ptr<const TypeAdapterBase> adapter) {
  if (!adapter) throw std::invalid_argument("no adapter given");
  const std::uint8_t id = adapter->typeId();
  if (id > kMaxTypeId) throw std::invalid_argument("type id out of range: " + std::to_string(id));
  if (_adapters[id]) throw std::invalid_argument("type id taken: " + std::to_string(id));
  // The slot is filled only after this last check, so a refused adapter changes nothing.
  if (byType(adapter->type())) throw std::invalid_argument("type registered twice");
  _adapters[id] = std::move(adapter);
}

const TypeAdapterBase* AdapterRegistry::byId(std::uint8_t typeId) const {
  return typeId <= kMaxTypeId ? _adapters[typeId].get() : nullptr;
}

const TypeAdapterBase* AdapterRegistry::byType(std::type_index type) const {
  for (const auto& adapter : _adapters) {
    if (adapter && adapter->type() == type) return adapter.get();
  }
  return nullptr;
}

}  // namespace kvstore
