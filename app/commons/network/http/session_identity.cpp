#include "commons/network/http/session_identity.h"

#include "commons/global.h"

namespace {

QString fact(const char* key) {
  const nlohmann::ordered_json value = Global::deviceInfo.get(key);
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

}  // namespace

ClientIdentity currentClientIdentity() {
  return ClientIdentity{
      .token = QString(),
      .platform = Global::platform,
      .channel = Global::channel,
      .devicesId = fact("UUID"),
      .caption = fact("Caption"),
      .systemVersion = fact("Version"),
  };
}
