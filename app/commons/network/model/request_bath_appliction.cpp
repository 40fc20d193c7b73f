/*
 * Serializes the app command through writeRecord, with the id list and both texts passed on as
 * given.
 */
#include "commons/network/model/request_bath_appliction.h"

#include "commons/network/model/record_fields.h"

Json RequestBathApplication::toJson() const {
  return record_fields::writeRecord(*this, [](auto& r, auto&& field) {
    field("upIds", r.upIds);
    field("commandType", r.commandType);
    field("pkg", r.pkg);
  });
}
