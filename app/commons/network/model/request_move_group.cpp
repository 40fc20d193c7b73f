/*
 * Serializes the move through writeRecord; userMobileGroupId is a Json, so number or text is kept
 * as given.
 */
#include "commons/network/model/request_move_group.h"

#include "commons/network/model/record_fields.h"

Json RequestMoveGroup::toJson() const {
  return record_fields::writeRecord(*this, [](auto& r, auto&& field) {
    field("userProductIds", r.userProductIds);
    field("userMobileGroupId", r.userMobileGroupId);
  });
}
