/*
 * Serializes the creation, change and deletion of restart tasks; the first two differ only in
 * their leading key and share one visitor for the interval.
 */
#include "commons/network/model/request_device_restart_config.h"

#include "commons/network/model/record_fields.h"

namespace {

constexpr auto eachIntervalField = [](auto& r, auto&& field) {
  field("hour", r.hour);
  field("minute", r.minute);
  field("second", r.second);
  field("circulateNum", r.circulateNum);
};

}  // namespace

Json DeviceRestartConfig::toJson() const {
  return record_fields::writeRecord(*this, [](auto& r, auto&& field) {
    field("userProductIds", r.userProductIds);
    // The same field callback is handed on, so the four interval keys are appended to the same
    // JSON object, after userProductIds.
    eachIntervalField(r, field);
  });
}

Json DeviceUpdateConfig::toJson() const {
  return record_fields::writeRecord(*this, [](auto& r, auto&& field) {
    field("id", r.id);
    eachIntervalField(r, field);
  });
}

Json RequestRestartDelete::toJson() const {
  return record_fields::writeRecord(*this, [](auto& r, auto&& field) { field("ids", r.ids); });
}
