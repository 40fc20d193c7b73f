/*
 * Serializes the id list through writeRecord; an empty vector gives [], an unset one null.
 */
#include "commons/network/model/request_batch_cancel_auth.h"

#include "commons/network/model/record_fields.h"

Json RequestBatchCancelAuth::toJson() const {
  return record_fields::writeRecord(*this,
                                    [](auto& r, auto&& field) { field("authIds", r.authIds); });
}
