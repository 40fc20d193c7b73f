/*
 * Turns the service's batch answer into connection entries by device id, and an entry plus its
 * device row into the record the runner is given. tokensOf walks the answer and hands each item to
 * tokenOf, which accepts two shapes of resultInfo and yields nothing for an unusable one, so a bad
 * item is dropped without failing the batch. podRecordOf reads such an entry back under the same
 * keys. The readers answer a missing key or a wrong type with an empty optional.
 */
#include "provider/device_connection.h"

#include <utility>

#include "commons/detached_task.h"
#include "commons/native/windows_manager_channel.h"

namespace device_connection {
namespace {

std::optional<QString> textOf(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
  if (value.is_number()) return QString::fromStdString(value.dump());
  return std::nullopt;
}

std::optional<QString> nonEmptyText(const Json& map, const char* key) {
  const auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  auto text = textOf(*found);
  return text && !text->isEmpty() ? text : std::nullopt;
}

// Stricter than nonEmptyText: a number under the key counts as absent here, since nothing is
// converted.
std::optional<QString> nonEmptyString(const Json& map, const char* key) {
  const auto found = map.find(key);
  if (found == map.end() || !found->is_string()) return std::nullopt;
  QString text = QString::fromStdString(found->get<std::string>());
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

Json connection(const QString& podId, const QString& url, const QString& port,
                const QString& token) {
  return Json{{"podId", podId.toStdString()},
              {"connectUrl", url.toStdString()},
              {"connectPort", port.toStdString()},
              {"connectToken", token.toStdString()}};
}

// The connection data of one item of the batch answer, none when the item is not usable.
std::optional<std::pair<QString, Json>> tokenOf(const Json& item) {
  if (!item.is_object()) return std::nullopt;
  const auto upId = nonEmptyText(item, "upId");
  const auto cmNo = nonEmptyText(item, "cmNo");
  const auto info = item.find("resultInfo");
  if (!upId || !cmNo || info == item.end() || !info->is_object()) return std::nullopt;
  const auto sessionId = nonEmptyText(*info, "sessionId");
  const auto controls = info->find("controlList");
  // A session id together with a controlList array settles the shape: an empty list or a missing
  // address then drops the item, with no fallback to the connectUrl shape below.
  if (sessionId && controls != info->end() && controls->is_array()) {
    if (controls->empty() || !controls->front().is_object()) return std::nullopt;
    const Json& control = controls->front();
    const auto infos = control.find("controlInfoList");
    if (infos == control.end() || !infos->is_array() || infos->empty() ||
        !infos->front().is_object()) {
      return std::nullopt;
    }
    const Json& endpoint = infos->front();
    const auto ip = nonEmptyText(endpoint, "controlIp");
    if (!ip) return std::nullopt;
    QString port;
    // The port is optional: when it is absent or not a number it stays empty and the item is still
    // usable.
    if (const auto found = endpoint.find("controlPort");
        found != endpoint.end() && found->is_number()) {
      port = textOf(*found).value_or(QString()).trimmed();
    }
    return std::pair{*upId, connection(*cmNo, *ip, port, *sessionId)};
  }
  const auto url = nonEmptyString(*info, "connectUrl");
  const auto token = nonEmptyString(*info, "connectToken");
  if (!url || !token) return std::nullopt;
  return std::pair{*upId, connection(*cmNo, *url, QString(), *token)};
}

bool viewOnly(const Device& device) {
  return device.authType == 2 && device.isAuthorizedOperate == 0;
}

}  // namespace

std::optional<std::int64_t> integerAt(const Json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<std::int64_t>();
}

std::optional<QString> stringAt(const Json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

QString cloudIdOf(const Device& device) { return device.cloudId.value_or(QString()); }

std::map<QString, Json> tokensOf(const Json& data) {
  std::map<QString, Json> tokens;
  if (!data.is_array()) return tokens;
  for (const Json& item : data) {
    // When two items carry the same upId, the later one replaces the earlier.
    if (auto token = tokenOf(item)) tokens[token->first] = std::move(token->second);
  }
  return tokens;
}

PodRecord podRecordOf(const Json& entry, const Device& device) {
  PodRecord record;
  record.connectUrl = stringAt(entry, "connectUrl");
  record.connectPort = stringAt(entry, "connectPort");
  record.connectToken = stringAt(entry, "connectToken");
  record.state = integerAt(entry, "state");
  record.textureId = integerAt(entry, "textureId");
  record.subSupplierCode = device.aliasSupplierCode.value_or(QString());
  record.id = idOf(device);
  record.podId = cloudIdOf(device);
  record.name = device.name.value_or(QString());
  record.code = device.code.value_or(QString());
  // Both conditions of viewOnly must hold to withhold control: authType 2 with isAuthorizedOperate
  // 1 stays controllable.
  record.controllable = !viewOnly(device);
  return record;
}

WindowsManagerChannel& channel() { return WindowsManagerChannel::initialize(); }

void sendDetached(QCoro::Task<engine::EncodableValue> call) {
  // The lambda captures nothing and takes the task as a parameter, which the coroutine frame owns;
  // a captured task would die with the temporary lambda while the call is still suspended.
  startDetached([](QCoro::Task<engine::EncodableValue> pending) -> QCoro::Task<void> {
    co_await std::move(pending);
  }(std::move(call)));
}

}  // namespace device_connection
