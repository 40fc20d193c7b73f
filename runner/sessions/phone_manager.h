#pragma once

// The process-wide phone manager that "ArrangeControllers" creates. Its life spans the client
// library's log for "lumoyun": created with it, and it goes when the manager is released.
class PhoneManager {
 public:
  // The single manager, created at the first call under a process-wide mutex.
  static PhoneManager* GetInstance();
  // Deletes the manager under the same mutex; a later GetInstance makes a new one.
  static void ReleaseInstance();

  PhoneManager(const PhoneManager&) = delete;
  PhoneManager& operator=(const PhoneManager&) = delete;

  // Arranges nothing: the control windows are placed by the pod registry.
  void ArrangeControllers() {}

 private:
  PhoneManager();
  ~PhoneManager();
};
