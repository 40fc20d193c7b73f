/*
 * Builds the JSON key by key, since writeRecord would send an unset exchangeCode as null.
 */
#include "commons/network/model/request_exchangeone.h"

#include "commons/network/model/json_fields.h"

Json RequestExchangeOne::toJson() const {
  Json json = Json::object();
  if (exchangeCode) json["exchangeCode"] = json_fields::write(exchangeCode);
  json["userProductId"] = json_fields::write(userProductId);
  return json;
}
