/*
 * Serializes through writeRecord, so the order of the visitor's calls is the key order.
 */
#include "commons/network/model/request_auth_add_times.h"

#include "commons/network/model/record_fields.h"

Json AuthAddTimesData::toJson() const {
  return record_fields::writeRecord(*this, [](auto& r, auto&& field) {
    field("authId", r.authId);
    field("time", r.time);
  });
}
