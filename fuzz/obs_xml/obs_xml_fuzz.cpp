// Replies of the storage service: the elements the client reads from them.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "s3_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"UploadId", "Code", "Message", "RequestId", "Error", "ETag"}) {
    if (auto text = obs::xmlElementText(xml, name)) {
      // A decoded text never grows beyond its source.
      if (text->size() > xml.size()) __builtin_trap();
    }
  }
  return 0;
}
