#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "database/device_sync_queue.h"

class AppDatabase;

// The refresh of the device tables from the server (AppDatabase::syncDevicesData).
//
// Both lists are asked for first (the groups, then with `withDetail` the devices); only when
// every answer has come with the code 200 and decoded does one transaction replace what they
// cover: all groups or the one group's row, and with `withDetail` all devices or the one
// group's devices. A list missing from its answer replaces nothing. A failed request or another
// code leaves every row as it was and shows the failure notice "获取云机数据失败"; the sync
// itself then completes normally. An answer that does not decode, a device id that cannot be a
// row key and a database error (a duplicate id in one list, say) are passed on, with nothing
// written: the caller tells the user, and the tables keep the previous sync's rows.
namespace device_sync {

inline const QString failureNotice = QStringLiteral("获取云机数据失败");

// The group a sync covers: `groupId` when it is not blank and not "all" (then untrimmed),
// otherwise none, which means every group.
std::optional<QString> syncedGroup(const std::optional<QString>& groupId);

// One sync of `database`, which must outlive it.
QCoro::Task<void> run(AppDatabase* database, DeviceSyncRequest request);

}  // namespace device_sync
