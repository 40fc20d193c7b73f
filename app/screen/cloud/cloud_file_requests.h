#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <vector>

#include "commons/network/model/cloud_user_file_response.h"
#include "database/device.h"

class DeviceCloudNotifier;

// What the cloud-disk screens ask the service to do on phones: push files to them (apps are
// installed, other files placed), uninstall apps from them, or delete one ordinary file from
// the disk. Only whether the service accepted the tasks is reported.
namespace cloud_file_screen {

// The cloud ids among `cloudIds` of the devices that may be operated, in the devices' order;
// phones lent to the user with view rights only are left out, as are ids of no given device.
std::vector<QString> operableCloudIds(const std::vector<QString>& cloudIds,
                                      const std::vector<Device>& devices);

// Pushes each file, one request after another, to the operable chosen phones; returns when
// every request has been answered.
QCoro::Task<void> push(std::vector<QString> cloudIds, std::vector<Device> devices,
                       std::vector<QString> fileIds);

// With `isSingle` and an ordinary file first: deletes that file from the disk and reloads the
// list. Otherwise uninstalls the files (all of their ids) from the operable chosen phones.
// Starts its request and returns at once.
void remove(DeviceCloudNotifier& cloud, std::vector<QString> cloudIds, std::vector<Device> devices,
            std::vector<UserFileData> files, bool isSingle = false);

// Deletes the files from the disk under the loading overlay "删除中...". When the service
// accepts, "删除成功" and then `onDeleted`, which answers whether it started a reload that now
// owns the overlay (else the overlay is closed); otherwise "删除失败" with the trimmed message.
// Returns at once.
void deleteFiles(std::vector<QString> fileIds, std::function<bool()> onDeleted);

}  // namespace cloud_file_screen
