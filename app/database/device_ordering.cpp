// The user's own order of devices and groups: written locally into the sort columns, and sent
// from there to the server.
#include <functional>

#include "commons/detached_task.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"
#include "database/app_database.h"
#include "database/record_fields.h"

namespace {

const QString kSaving = QStringLiteral("正在保存自定义排序...");
const QString kSaved = QStringLiteral("自定义排序排序保存成功");

using SendOrder = std::function<QCoro::Task<ApiResponse<BaseResponse>>(Json)>;

// The rows of `table` that have a custom position, as the server takes them: [{id, sort}, ...].
SqlQuery customPositions(const QString& table) {
  return SqlQuery{QStringLiteral("SELECT id, \"sort\" FROM \"%1\" WHERE \"sort\" IS NOT NULL "
                                 "ORDER BY \"sort\", id")
                      .arg(table),
                  {},
                  {table}};
}

Json positionsOf(const SqlResult& rows) {
  Json order = Json::array();
  for (const SqlRow& row : rows) {
    const auto id = record_fields::textFromCell(&row.values().at(0), "order", "id");
    const auto sort = record_fields::integerFromCell(&row.values().at(1), "order", "sort");
    order.push_back(Json{{"id", record_fields::toJson(id)}, {"sort", record_fields::toJson(sort)}});
  }
  return order;
}

// Sends the custom order of `table` when more than one row has one; a failed request or an
// answer with another code than 200 fails with its AppException.
QCoro::Task<void> sendOrder(AppDatabase* database, QString table, SendOrder send) {
  auto reading = database->select<Json>(customPositions(table), &positionsOf);
  Json order = co_await std::move(reading);
  if (order.size() <= 1) co_return;
  auto sending = send(std::move(order));
  const ApiResponse<BaseResponse> answer = co_await std::move(sending);
  if (answer.isError()) {
    if (answer.message) answer.message->raise();  // the failure's own code and message
    throw AppException(std::nullopt, std::nullopt);
  }
  if (!answer.data->isSuccess()) throw AppException(answer.data->intCode(), answer.data->msg);
}

QString failureText(const AppException& failure) {
  if (failure.msg() && !failure.msg()->isEmpty()) return *failure.msg();
  return QStringLiteral("内部错误: ") + failure.toString();
}

}  // namespace

QCoro::Task<void> AppDatabase::saveLocalDevicesOrder(std::vector<Device> ordered) {
  std::vector<SqlWrite> writes;
  writes.reserve(ordered.size());
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    // An id that cannot be a row key names no row; there is nothing to change.
    if (!deviceRowKey(ordered[i].id)) continue;
    Device position;
    position.id = ordered[i].id;
    position.sort = static_cast<qint64>(i + 1);
    writes.push_back(devices.update(position));
  }
  return batch(std::move(writes));
}

QCoro::Task<void> AppDatabase::saveLocalDeviceGroupsOrder(std::vector<DeviceGroup> ordered) {
  std::vector<SqlWrite> writes;
  writes.reserve(ordered.size());
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    if (!ordered[i].id) continue;
    DeviceGroup position;
    position.id = ordered[i].id;
    position.sort = static_cast<qint64>(i + 1);
    writes.push_back(deviceGroups.update(position));
  }
  return batch(std::move(writes));
}

QCoro::Task<bool> AppDatabase::saveServerDeviceListOrder(bool deviceReordered,
                                                         bool groupReordered) {
  DialogService::instance().showLoading(kSaving);
  std::optional<QString> failure;
  try {
    // The groups first: when their order is refused, the devices' is not sent.
    if (groupReordered) {
      auto sending =
          sendOrder(this, deviceGroups.tableName(), &device_module::saveDeviceGroupsOrder);
      co_await std::move(sending);
    }
    if (deviceReordered) {
      auto sending = sendOrder(this, devices.tableName(), &device_module::saveDevicesOrder);
      co_await std::move(sending);
    }
  } catch (const AppException& error) {
    failure = failureText(error);
  } catch (const std::exception& error) {
    failure = QStringLiteral("内部错误: ") + QString::fromUtf8(error.what());
  }
  if (failure) {
    startDetached(VarnoDialog::showToast(*failure, false));
    DialogService::instance().closeLoading();
    co_return false;
  }
  DialogService::instance().closeLoading();
  startDetached(VarnoDialog::showToast(kSaved, true));
  co_return true;
}
