// The box file reader with the settings record's adapter: any bytes either read or are
// refused with kvstore::FormatError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "adapter_registry.h"
#include "box_file.h"
#include "errors.h"
#include "settings/persistent_data_adapter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kvstore::AdapterRegistry registry = [] {
    kvstore::AdapterRegistry made;
    // A key folder that never exists: unprotecting fails fast and nothing is created.
    made.add(std::make_shared<PersistentDataAdapter>(
        protect::DataProtection("/nonexistent/veyra-fuzz-keys")));
    return made;
  }();
  try {
    const auto entries = kvstore::decodeBoxFile(
        std::string_view(reinterpret_cast<const char*>(data), size), registry);
    // What was read can be written again.
    (void)kvstore::encodeBoxFile(entries, registry);
  } catch (const kvstore::FormatError&) {
  }
  return 0;
}
