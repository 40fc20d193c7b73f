/*
 * Serializes a transfer, passing two constants through the same visitor as the members so that
 * they land at their places among the keys.
 */
#include "commons/network/model/request_device_transfer.h"

#include "commons/network/model/record_fields.h"

Json DeviceTransferOther::toJson() const {
  return record_fields::writeRecord(*this, [](auto& r, auto&& field) {
    // A default-constructed Json is null.
    const Json codeMobile;
    const std::int64_t codeType = 1;
    field("upIds", r.upIds);
    field("mobile", r.mobile);
    field("reset", r.reset);
    field("codeMobile", codeMobile);
    field("code", r.code);
    field("codeType", codeType);
    field("ipTransfer", r.ipTransfer);
  });
}
