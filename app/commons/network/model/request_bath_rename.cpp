/*
 * Serializes the rename settings through writeRecord; initialSize 1 and serialNumberDigit 3 go out
 * as those numbers, with no name built here.
 */
#include "commons/network/model/request_bath_rename.h"

#include "commons/network/model/record_fields.h"

Json RequestBathRename::toJson() const {
  return record_fields::writeRecord(*this, [](auto& r, auto&& field) {
    field("upIds", r.upIds);
    field("name", r.name);
    field("initialSize", r.initialSize);
    field("serialNumberDigit", r.serialNumberDigit);
  });
}
