// The device manager's placing: the phones' connection data asked of the service, their
// connection entries built from it and their previews started in the runner, for as long as
// the control area they were placed in lasts.
#include "provider/device_manager.h"

#include <QSet>

#include "commons/detached_task.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/network/app_exception.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"
#include "provider/device_connection.h"

namespace {

const QString kTokensLoading =
    QStringLiteral("首次加载的设备将初始化拉流参数，请耐心等待，建议分组选择200台以内...");

QString placingFailureOf(const AppException& error) {
  return error.msg().value_or(error.toString());
}

}  // namespace

void DeviceManagerNotifier::endPlacings() { ++_placingRound; }

QCoro::Task<void> DeviceManagerNotifier::setTokensCache(std::vector<Device> devices,
                                                        bool reconnect) {
  // The notifier may go while this waits (its session ends): nothing of it is touched then. The
  // control area may be emptied meanwhile (a logout): the placing then ends without a trace, so
  // that no phone of the account that left comes back with a live preview.
  const std::weak_ptr<bool> alive = _alive;
  const std::uint64_t round = _placingRound;
  const auto ended = [&] { return alive.expired() || _placingRound != round; };
  const LoadingScope loading(kTokensLoading);
  std::optional<QString> failure;
  try {
    TokensCacheMap working = state().tokensCacheMap;
    std::vector<QString> requested;
    for (const Device& device : devices) {
      const auto found = working.find(idOf(device));
      const std::optional<std::int64_t> texture =
          found != working.end() && found->second
              ? device_connection::integerAt(*found->second, "textureId")
              : std::nullopt;
      if (reconnect || !texture || *texture < 0) requested.push_back(idOf(device));
    }
    std::map<QString, Json> tokens;
    if (!requested.empty()) {
      auto request = device_module::batchToken(requested);
      const ApiResponse<BaseResponse> answer = co_await std::move(request);
      if (ended()) co_return;
      if (answer.isError() && answer.message) answer.message->raise();
      if (!answer.data) throw AppException(std::nullopt, std::nullopt);
      if (!answer.data->isSuccess()) throw AppException(answer.data->intCode(), answer.data->msg);
      tokens = device_connection::tokensOf(answer.data->data);
    }
    std::vector<PodRecord> records;
    for (const Device& device : devices) {
      const QString id = idOf(device);
      if (reconnect) {
        auto ending = device_connection::channel().endPreview({id}, true);
        co_await std::move(ending);
        if (ended()) co_return;
        working.erase(id);
      }
      const auto token = tokens.find(id);
      if (token != tokens.end() && device_connection::stringAt(token->second, "podId") ==
                                       device_connection::cloudIdOf(device)) {
        Json fresh = token->second;
        fresh["state"] = device_connection::kStarting;
        working[id] = std::make_shared<Json>(std::move(fresh));
      } else {
        const auto found = working.find(id);
        Json older = found != working.end() && found->second ? *found->second : Json::object();
        if (device_connection::stringAt(older, "podId") != device_connection::cloudIdOf(device) &&
            !older.contains("connectUrl") && !older.contains("connectToken")) {
          working[id] = std::make_shared<Json>(Json{{"state", device_connection::kFailed}});
        } else {
          older["state"] = device_connection::kStarting;
          working[id] = std::make_shared<Json>(std::move(older));
        }
      }
      if (device_connection::integerAt(*working[id], "state") != device_connection::kFailed) {
        records.push_back(device_connection::podRecordOf(*working[id], device));
      }
    }
    auto ordering = getOrderedDeviceIds(state().selectedDeviceIds);
    const QStringList ordered = co_await std::move(ordering);
    if (ended()) co_return;
    device_connection::sendDetached(device_connection::channel().updateSyncInfo(ordered));
    device_connection::sendDetached(device_connection::channel().startPreview(records));
    // Only this call's phones take the entries built here: connection changes of other phones
    // that arrived while it waited for the service stay as they are.
    TokensCacheMap current = state().tokensCacheMap;
    for (const Device& device : devices) {
      const QString id = idOf(device);
      const auto built = working.find(id);
      if (built != working.end()) {
        current[id] = built->second;
      } else {
        current.erase(id);
      }
    }
    setState(state().copyWith({.tokensCacheMap = std::move(current)}));
  } catch (const AppException& error) {
    failure = placingFailureOf(error);
  } catch (const std::exception& error) {
    failure = QStringLiteral("获取拉流参数失败: ") + QString::fromUtf8(error.what());
  }
  if (failure) startDetached(VarnoDialog::showToast(*failure, false));
}

void DeviceManagerNotifier::removeDevicesToken(const QSet<QString>& ids) {
  TokensCacheMap tokens = state().tokensCacheMap;
  bool dropped = false;
  for (const QString& id : ids) dropped = tokens.erase(id) > 0 || dropped;
  if (dropped) setState(state().copyWith({.tokensCacheMap = std::move(tokens)}));
}
