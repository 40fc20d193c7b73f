/*
 * Gathers the identity anew on each call, so a changed token or setting shows in the next one.
 */
#include "commons/network/http/session_identity.h"

#include "commons/global.h"
#include "commons/network/http/session_token.h"

namespace {

// A value that is not a string, null included, gives an empty text.
QString fact(const char* key) {
  const nlohmann::ordered_json value = Global::deviceInfo.get(key);
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

}  // namespace

ClientIdentity currentClientIdentity() {
  return ClientIdentity{
      .token = session_token::current(),
      .platform = Global::platform,
      .channel = Global::channel,
      .devicesId = fact("UUID"),
      .caption = fact("Caption"),
      .systemVersion = fact("Version"),
  };
}
