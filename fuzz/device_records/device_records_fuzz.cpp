// The readers of the device and cloud-disk answers: any JSON either decodes or is refused with
// a JsonDecodeError, and every record that decodes writes back what it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "commons/network/model/cloud_disk_response.h"
#include "commons/network/model/cloud_user_file_response.h"
#include "commons/network/model/device_auth_record_response.h"
#include "commons/network/model/device_brand_response.h"
#include "commons/network/model/device_restart_list_response.h"
#include "commons/network/model/device_transfer_response.h"
#include "commons/network/model/devices_list_response.h"
#include "commons/network/model/file_exists_response.h"
#include "commons/network/model/file_progress_channels.h"
#include "commons/network/model/group_response.h"

namespace {

// Decodes `json` with `decode`; a refusal must be a JsonDecodeError.
template <typename Decode>
void tryDecode(const Json& json, Decode decode) {
  try {
    decode(json);
  } catch (const JsonDecodeError&) {
  }
}

// A record read from its own written form writes the same form again.
template <typename Record>
void roundTrip(const Record& record) {
  const Json written = record.toJson();
  if (Record::fromJson(written).toJson() != written) std::abort();
}

template <typename Record>
void roundTripAll(const std::optional<std::vector<Record>>& records) {
  if (records) {
    for (const auto& record : *records) roundTrip(record);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Json json = Json::parse(data, data + size, nullptr, false);
  if (json.is_discarded()) return 0;
  tryDecode(json, [](const Json& j) { roundTripAll(DevicesListResponse::fromJson(j).data); });
  tryDecode(json, [](const Json& j) { roundTripAll(GroupResponse::fromJson(j).data); });
  tryDecode(json, [](const Json& j) { DeviceBrandResponse::fromJson(j); });
  tryDecode(json, [](const Json& j) { roundTripAll(DeviceAuthRecordResponse::fromJson(j).data); });
  tryDecode(json,
            [](const Json& j) { roundTripAll(DeviceTransferRecordResponse::fromJson(j).data); });
  tryDecode(json, [](const Json& j) { roundTripAll(DeviceRestartListResponse::fromJson(j).data); });
  tryDecode(json, [](const Json& j) { roundTrip(CloudUserFileResponse::fromJson(j)); });
  tryDecode(json, [](const Json& j) { roundTrip(FileExistsResponse::fromJson(j)); });
  tryDecode(json, [](const Json& j) { roundTrip(CloudDiskResponse::fromJson(j)); });
  tryDecode(json, [](const Json& j) { roundTrip(FileProgressChannel::fromJson(j)); });
  return 0;
}
