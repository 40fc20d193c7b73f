/*
 * Stores one set of lookups and runs the matching one on every call, so no result is cached here.
 */
#include "commons/native/native_services.h"

#include <utility>

namespace native_services {

namespace {

Lookups& installed() {
  static Lookups lookups;
  return lookups;
}

template <class T>
T* find(const std::function<T*()>& lookup) {
  // Calling an empty std::function would throw std::bad_function_call, so it is tested first.
  return lookup ? lookup() : nullptr;
}

}  // namespace

void install(Lookups lookups) { installed() = std::move(lookups); }

DeviceManagerServices* deviceManager() { return find(installed().deviceManager); }

TransferDataServices* transferData() { return find(installed().transferData); }

DeviceCloudServices* deviceCloud() { return find(installed().deviceCloud); }

}  // namespace native_services
