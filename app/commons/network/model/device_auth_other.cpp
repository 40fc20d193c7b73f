/*
 * Writes the lending request with a field list kept inline, as toJson is its only user.
 */
#include "commons/network/model/device_auth_other.h"

#include "commons/network/model/record_fields.h"

Json DeviceAuthOther::toJson() const {
  return record_fields::writeRecord(*this, [](auto& r, auto&& field) {
    // The record has no such member; this null value lets the key take its place between "code"
    // and "hour".
    const Json day;
    field("productIds", r.productIds);
    field("mobile", r.mobile);
    field("code", r.code);
    field("day", day);
    field("hour", r.hour);
    field("isAuthorizedOperate", r.isAuthorizedOperate);
    field("isResidue", r.isResidue);
  });
}
