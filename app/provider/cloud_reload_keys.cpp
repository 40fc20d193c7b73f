/*
 * Each accessor returns a static key built on its first call, so all callers share one object.
 */
#include "provider/cloud_reload_keys.h"

namespace cloud_file_list {
ReloadKey& globalFileListKey() {
  static ReloadKey key;
  return key;
}
}  // namespace cloud_file_list

namespace cloud_file_screen {
ReloadKey& cloudFileNavigatorKey() {
  static ReloadKey key;
  return key;
}
}  // namespace cloud_file_screen
