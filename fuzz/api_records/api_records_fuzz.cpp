// Every record the API modules decode from an answer (user, payment, purchase, device and cloud
// answers). The first byte picks the record; the rest is the answer's body, decoded as the
// transport decodes it. A record either decodes or is refused with a JsonDecodeError; a record
// that writes itself back reads back to the same form.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "commons/network/http/http_request.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/cloud_disk_response.h"
#include "commons/network/model/cloud_user_file_response.h"
#include "commons/network/model/device_auth_record_response.h"
#include "commons/network/model/device_brand_response.h"
#include "commons/network/model/device_restart_list_response.h"
#include "commons/network/model/device_transfer_response.h"
#include "commons/network/model/devices_list_response.h"
#include "commons/network/model/file_exists_response.h"
#include "commons/network/model/group_response.h"
#include "commons/network/model/order_str_response.h"
#include "commons/network/model/order_submit_response.h"
#include "commons/network/model/pc_upgrade_response.h"
#include "commons/network/model/response/purchase/goods_response_data.h"
#include "commons/network/model/user_info_response.h"
#include "commons/network/model/user_order_response.h"

namespace {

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

void base(const Json& body) {
  const BaseResponse record = BaseResponse::fromJson(body);
  record.isSuccess();
  record.intCode();
  // The written form keeps every member; reading it back gives the same form.
  const Json written = record.toJson();
  if (BaseResponse::fromJson(written).toJson() != written) std::abort();
}

void userInfo(const Json& body) {
  const UserInfoResponse record = UserInfoResponse::fromJson(body);
  if (record.data) roundTrip(*record.data);
}

// In the order of the first byte (taken modulo their count).
const std::vector<std::function<void(const Json&)>>& decoders() {
  static const std::vector<std::function<void(const Json&)>> all = {
      // user module
      base,
      userInfo,
      [](const Json& j) { PcUpgradeInfoResponse::fromJson(j); },
      // payment module
      [](const Json& j) { OrderStrResponse::fromJson(j); },
      [](const Json& j) { OrderSubmitResponse::fromJson(j); },
      [](const Json& j) { UserOrderResponse::fromJson(j); },
      // purchase module
      [](const Json& j) { GoodsInfoResponse::fromJson(j); },
      // device module
      [](const Json& j) { roundTripAll(DevicesListResponse::fromJson(j).data); },
      [](const Json& j) { roundTripAll(GroupResponse::fromJson(j).data); },
      [](const Json& j) { DeviceBrandResponse::fromJson(j); },
      [](const Json& j) { roundTripAll(DeviceAuthRecordResponse::fromJson(j).data); },
      [](const Json& j) { roundTripAll(DeviceTransferRecordResponse::fromJson(j).data); },
      [](const Json& j) { roundTripAll(DeviceRestartListResponse::fromJson(j).data); },
      // cloud module
      [](const Json& j) { roundTrip(CloudUserFileResponse::fromJson(j)); },
      [](const Json& j) { roundTrip(FileExistsResponse::fromJson(j)); },
      [](const Json& j) { roundTrip(CloudDiskResponse::fromJson(j)); },
  };
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& all = decoders();
  const auto& decode = all[data[0] % all.size()];
  const Json body = decodeBody(
      QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
  try {
    decode(body);
  } catch (const JsonDecodeError&) {
  }
  return 0;
}
