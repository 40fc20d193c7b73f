/*
 * One field list serves both directions, so the keys that fromJson reads and toJson writes cannot
 * drift apart.
 */
#include "commons/network/model/request_unload_app.h"

#include "commons/network/model/record_fields.h"

namespace {

// `auto&` also binds to the const record of toJson.
constexpr auto eachRequestUploadSomeAppField = [](auto& r, auto&& field) {
  field("ids", r.ids);
  field("bdyCodeList", r.bdyCodeList);
};

}  // namespace

RequestUploadSomeApp RequestUploadSomeApp::fromJson(const Json& json) {
  return record_fields::readRecord<RequestUploadSomeApp>(json, eachRequestUploadSomeAppField);
}

Json RequestUploadSomeApp::toJson() const {
  return record_fields::writeRecord(*this, eachRequestUploadSomeAppField);
}
