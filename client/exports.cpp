#include <sys/stat.h>

#include <new>
#include <string_view>

#include "brix_client_dll.h"
#include "lumo_client_dll.h"
#include "supplier_code.h"
#include "uni_brix_client_io.h"
#include "zorvplay.h"

namespace {

std::string_view codeOf(const char* supplierCode) {
  return supplierCode ? std::string_view(supplierCode) : std::string_view();
}

}  // namespace

extern "C" {

IUniBrixClient* create_IUniBrixClient(const char* supplierCode) {
  // No exception crosses the C boundary: a client that cannot be made is none.
  try {
    return new lumo_client::UniBrixClientIO(std::string(codeOf(supplierCode)));
  } catch (...) {
    return nullptr;
  }
}

int delete_IUniBrixClient(IUniBrixClient* client) {
  delete static_cast<lumo_client::UniBrixClientIO*>(client);
  return 0;
}

// The log pair decides by "lumoyun" alone: "huaweiyun" clients use the vendor stack, but its
// log pair starts the streaming runtime.
void initialize_UniLog(const char* supplierCode) {
  if (codeOf(supplierCode) == lumo_client::kLumoyun) {
    initialize_Log();
    return;
  }
  ::mkdir("./logs", 0755);  // an existing folder or a failure is left to the runtime
  ZorvRuntime::getInstance()->init(ZORV_LOG_INFO, "./logs");
}

void destroy_UniLog(const char* supplierCode) {
  if (codeOf(supplierCode) == lumo_client::kLumoyun) {
    destroy_Log();
  } else {
    ZorvRuntime::getInstance()->deinit();
  }
}
}
