/*
 * Builds the JSON of a phone rename by listing its two members to writeRecord.
 */
#include "commons/network/model/request_update_product.h"

#include "commons/network/model/record_fields.h"

Json RequestUpdateProduct::toJson() const {
  return record_fields::writeRecord(*this, [](auto& r, auto&& field) {
    field("id", r.id);
    field("name", r.name);
  });
}
