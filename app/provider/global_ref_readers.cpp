/*
 * Hands lower layers callbacks that look up the session token and native services. The container
 * is looked up on each call, so one installation keeps working when the reference changes or is
 * cleared.
 */
#include "provider/global_ref_readers.h"

#include "commons/global.h"
#include "commons/native/device_cloud_services.h"
#include "commons/native/device_manager_services.h"
#include "commons/native/native_services.h"
#include "commons/native/transfer_data_services.h"
#include "commons/network/http/session_token.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"

namespace {

template <class Service>
Service* fromGlobalRef() {
  return Global::ref != nullptr ? &Global::ref->read<Service>() : nullptr;
}

}  // namespace

void installGlobalRefReaders() {
  session_token::install([] {
    // A missing container and a user without a token both yield an empty text, so callers get no
    // separate error.
    if (Global::ref == nullptr) return QString();
    return Global::ref->read<UserDataNotifier>().state().token.value_or(QString());
  });
  native_services::install({
      .deviceManager = &fromGlobalRef<DeviceManagerServices>,
      .transferData = &fromGlobalRef<TransferDataServices>,
      .deviceCloud = &fromGlobalRef<DeviceCloudServices>,
  });
}
