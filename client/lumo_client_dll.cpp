/*
 * Defines the four entry points without any work: creation always yields null.
 */
#include "lumo_client_dll.h"

extern "C" {
IUniBrixClient* create_IUniBrixClient(const char*) { return nullptr; }
int delete_IUniBrixClient(IUniBrixClient*) { return 0; }
void initialize_UniLog(const char*) {}
void destroy_UniLog(const char*) {}
}
