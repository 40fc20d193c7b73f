#pragma once

#define LUMO_CLIENT_EXPORT __attribute__((visibility("default")))

class IUniBrixClient;

// The library's four C entry points: one client per cloud phone, and the log pair of the
// vendor stack chosen by the supplier code.
extern "C" {
LUMO_CLIENT_EXPORT IUniBrixClient* create_IUniBrixClient(const char* supplierCode);
LUMO_CLIENT_EXPORT int delete_IUniBrixClient(IUniBrixClient* client);
LUMO_CLIENT_EXPORT void initialize_UniLog(const char* supplierCode);
LUMO_CLIENT_EXPORT void destroy_UniLog(const char* supplierCode);
}
