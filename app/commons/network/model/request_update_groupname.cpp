/*
 * Builds the JSON of a group rename from two listed members and one fixed key.
 */
#include "commons/network/model/request_update_groupname.h"

#include "commons/network/model/record_fields.h"

Json RequestUpdateGroupName::toJson() const {
  Json json = record_fields::writeRecord(*this, [](auto& r, auto&& field) {
    field("id", r.id);
    field("name", r.name);
  });
  // No member backs this key, so the field list cannot supply it.
  json["sort"] = nullptr;
  return json;
}
