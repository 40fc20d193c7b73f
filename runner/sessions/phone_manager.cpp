/*
 * Keeps a single manager, made on first use behind a mutex, whose construction opens the "lumoyun"
 * log and whose destruction closes it.
 */
#include "sessions/phone_manager.h"

#include <mutex>

#include "lumo_client_dll.h"

namespace {

constexpr char kLogSupplierCode[] = "lumoyun";

std::mutex g_mutex;
PhoneManager* g_instance = nullptr;

}  // namespace

PhoneManager* PhoneManager::GetInstance() {
  std::lock_guard lock(g_mutex);
  if (g_instance == nullptr) g_instance = new PhoneManager;
  return g_instance;
}

void PhoneManager::ReleaseInstance() {
  PhoneManager* released = nullptr;
  {
    std::lock_guard lock(g_mutex);
    released = g_instance;
    g_instance = nullptr;
  }
  // Runs with the mutex already free; a release without a manager deletes null, which does
  // nothing.
  delete released;
}

PhoneManager::PhoneManager() { initialize_UniLog(kLogSupplierCode); }

PhoneManager::~PhoneManager() { destroy_UniLog(kLogSupplierCode); }
