#include "provider/provider_container.h"

ProviderContainer::~ProviderContainer() {
  _disposing = true;
  // Later instances may use earlier ones until they go, so they go first; one that is gone
  // can no longer be read.
  while (!_creationOrder.empty()) {
    auto [type, owner] = std::move(_creationOrder.back());
    _creationOrder.pop_back();
    _instances.erase(type);
    owner.reset();
  }
}
