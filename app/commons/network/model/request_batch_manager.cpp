/*
 * Serializes the batch body through writeRecord; a root of false stays distinct from an unset one.
 */
#include "commons/network/model/request_batch_manager.h"

#include "commons/network/model/record_fields.h"

Json RequestBatchManager::toJson() const {
  return record_fields::writeRecord(*this, [](auto& r, auto&& field) {
    field("productIds", r.productIds);
    field("root", r.root);
  });
}
