/*
 * Builds the log-in JSON key by key, so that one key can be omitted.
 */
#include "commons/network/model/request_login.h"

#include "commons/network/model/json_fields.h"

Json RequestLogin::toJson() const {
  Json json = Json::object();
  // A present but empty deviceToken is still written.
  if (deviceToken) json["deviceToken"] = json_fields::write(deviceToken);
  json["mobile"] = json_fields::write(mobile);
  json["password"] = json_fields::write(password);
  return json;
}
