#include "commons/network/http/session_identity.h"

#include "commons/global.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"

namespace {

QString fact(const char* key) {
  const nlohmann::ordered_json value = Global::deviceInfo.get(key);
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

QString sessionToken() {
  if (Global::ref == nullptr) return {};
  return Global::ref->read<UserDataNotifier>().state().token.value_or(QString());
}

}  // namespace

ClientIdentity currentClientIdentity() {
  return ClientIdentity{
      .token = sessionToken(),
      .platform = Global::platform,
      .channel = Global::channel,
      .devicesId = fact("UUID"),
      .caption = fact("Caption"),
      .systemVersion = fact("Version"),
  };
}
