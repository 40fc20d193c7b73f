#include <new>

#include "brix_client.h"
#include "brix_client_dll.h"
#include "brix_log.h"

extern "C" {

IBrixClient* create_IBrixClient() {
  // No exception may cross the C boundary: a client that cannot be made is none.
  try {
    return new brix::BrixClient();
  } catch (...) {
    return nullptr;
  }
}

void delete_IBrixClient(IBrixClient* client) { delete static_cast<brix::BrixClient*>(client); }

void initialize_Log() { brix::startLog(); }

void destroy_Log() { brix::stopLog(); }
}
