#pragma once

#include "brix_external_sink.h"
#include "i_uni_brix_client.h"
#include "picture_file_chooser.h"

#define LUMO_CLIENT_EXPORT __attribute__((visibility("default")))

// The library's four C entry points: one client per cloud phone, and the log pair of the
// stack chosen by the supplier code.
extern "C" {
// A new client for the supplier code; "lumoyun" and "huaweiyun" use brix_client_dll, every
// other code the streaming player. Null only when it cannot be made.
LUMO_CLIENT_EXPORT IUniBrixClient* create_IUniBrixClient(const char* supplierCode);
// Ends the client's work and frees it; no sink call follows. Null is accepted. Always 0.
LUMO_CLIENT_EXPORT int delete_IUniBrixClient(IUniBrixClient* client);
// "lumoyun": brix_client_dll's log; any other code: the streaming runtime's log in "./logs".
LUMO_CLIENT_EXPORT void initialize_UniLog(const char* supplierCode);
LUMO_CLIENT_EXPORT void destroy_UniLog(const char* supplierCode);
}
