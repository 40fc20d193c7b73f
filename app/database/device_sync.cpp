#include "database/device_sync.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <vector>

#include "commons/detached_task.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/off_thread.h"
#include "commons/utils/varno_dialog.h"
#include "database/app_database.h"
#include "database/device_list_reader.h"
#include "database/parallel_runs.h"

namespace {

// The server's lists as rows; a list missing from its answer stays none.
struct ServerLists {
  std::optional<std::vector<DeviceGroup>> groups;
  std::optional<std::vector<Device>> devices;
};

template <typename Record>
bool succeeded(const ApiResponse<Record>& answer) {
  return !answer.isError() && answer.data && answer.data->code == 200;
}

// Each server record through its JSON map into a row; a value that does not fit the row's
// types fails the whole list with the error of the first such record.
template <typename Row, typename Data>
std::vector<Row> rowsOf(const std::vector<Data>& records) {
  std::vector<Row> rows(records.size());
  // A long list is split into a few runs converted at once, each on a thread of its own. The runs
  // are in list order, so the first run's error, which reaches here, is the first record's.
  runInParallel(parallelRunCount(records.size()), records.size(),
                [&](std::size_t, std::size_t begin, std::size_t end) {
                  for (std::size_t i = begin; i < end; ++i) {
                    rows[i] = Row::fromJson(records[i].toJson());
                  }
                });
  return rows;
}

// Both answers, or none when a request failed or was refused, or when the sync was `outlived`
// before the devices were asked for.
QCoro::Task<std::optional<ServerLists>> fetch(DeviceSyncRequest request,
                                              std::function<bool()> outlived) {
  ServerLists lists;
  Json groupQuery = Json::object();
  if (request.groupId) groupQuery["id"] = request.groupId->toStdString();
  auto groupsCall = device_module::getGroups(std::move(groupQuery));
  const ApiResponse<GroupResponse> groups = co_await std::move(groupsCall);
  if (!succeeded(groups) || outlived()) co_return std::nullopt;
  if (groups.data->data) {
    auto converting =
        offThread([records = *groups.data->data] { return rowsOf<DeviceGroup>(records); });
    lists.groups = co_await std::move(converting);
  }
  if (!request.withDetail) co_return lists;

  Json isMacroNo =
      request.withScheduledTaskStatus ? Json(*request.withScheduledTaskStatus) : Json(nullptr);
  // A long list goes from the answer's bytes straight into rows on the worker; what the reader
  // leaves (a short answer, an unusual one) is decoded the ordinary way below.
  const auto reader = std::make_shared<DeviceListReader>();
  auto devicesCall = device_module::getDevices(std::move(isMacroNo), request.groupId, reader);
  ApiResponse<DevicesListResponse> devices = co_await std::move(devicesCall);
  if (!succeeded(devices)) co_return std::nullopt;
  if (std::optional<std::vector<Device>> rows = reader->takeRows()) {
    lists.devices = std::move(rows);
  } else if (devices.data->data) {
    // Ten thousand rows take a while; the window keeps painting meanwhile.
    auto converting =
        offThread([records = std::move(*devices.data->data)] { return rowsOf<Device>(records); });
    lists.devices = co_await std::move(converting);
  }
  co_return lists;
}

// The deletes and inserts that put the server's lists in place, for one transaction.
std::vector<SqlWrite> replacement(const AppDatabase& database, const std::optional<QString>& group,
                                  ServerLists lists) {
  std::vector<SqlWrite> writes;
  if (lists.groups) {
    writes.push_back(group ? database.deviceGroups.deleteWhere("id", *group)
                           : database.deviceGroups.deleteAll());
    std::vector<SqlWrite> inserts = database.deviceGroups.insertAll(*lists.groups);
    writes.insert(writes.end(), std::make_move_iterator(inserts.begin()),
                  std::make_move_iterator(inserts.end()));
  }
  if (lists.devices) {
    writes.push_back(group ? database.devices.deleteWhere("groupId", *group)
                           : database.devices.deleteAll());
    std::vector<SqlWrite> inserts = database.devices.insertAll(std::move(*lists.devices));
    writes.insert(writes.end(), std::make_move_iterator(inserts.begin()),
                  std::make_move_iterator(inserts.end()));
  }
  return writes;
}

}  // namespace

namespace device_sync {

std::optional<QString> syncedGroup(const std::optional<QString>& groupId) {
  if (!groupId || groupId->trimmed().isEmpty() || *groupId == QLatin1String("all")) {
    return std::nullopt;
  }
  return groupId;
}

QCoro::Task<void> run(AppDatabase* database, DeviceSyncRequest request) {
  // The answers are the lists of the account whose session sent the requests. Once the tables
  // are cleared (that session ended), nothing of them is written, not even after a new login;
  // nor once the database is closed.
  const std::shared_ptr<const std::uint64_t> generation = database->generation();
  const std::uint64_t started = *generation;
  const auto outlived = [generation, started] { return *generation != started; };
  // An answer that does not decode is passed on as it is: nothing has been replaced yet.
  auto fetching = fetch(request, outlived);
  std::optional<ServerLists> lists = co_await std::move(fetching);
  if (outlived()) co_return;
  if (!lists) {
    startDetached(VarnoDialog::showNotify(failureNotice, NotifyKind::failure));
    co_return;
  }
  auto building =
      offThread([database, group = request.groupId, rows = std::move(*lists)]() mutable {
        return replacement(*database, group, std::move(rows));
      });
  std::vector<SqlWrite> writes = co_await std::move(building);
  // Checked again just before the write is queued: a write queued before a clearing is undone
  // by it, and none is queued after one.
  if (outlived()) co_return;
  auto replacing = database->batch(std::move(writes));
  co_await std::move(replacing);
}

}  // namespace device_sync

QCoro::Task<void> AppDatabase::syncDevicesData(std::optional<QString> groupId, bool withDetail,
                                               std::optional<qint64> withScheduledTaskStatus) {
  return _syncs->run(
      DeviceSyncRequest{device_sync::syncedGroup(groupId), withDetail, withScheduledTaskStatus});
}
