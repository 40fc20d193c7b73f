#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "commons/network/model/cloud_user_file_response.h"
#include "database/device.h"
#include "provider/state_notifier.h"

// What the cloud-disk screens show: the user's files as the server listed them, the file-type
// filter, the ticked files and the disk usage. Immutable; every change makes a new one.
struct DeviceCloudState {
  std::vector<Device> selectedDevices;       // push targets of the cloud page; only emptied
  std::vector<UserFileData> userCloudFiles;  // in the server's order
  std::int64_t activeFileTypeIdx = 0;        // 0 all, 1 apps, 2 files, 3 images
  std::vector<UserFileData> selectedFiles;   // in the order ticked; the same file by id
  double useDisk = 0;                        // KiB
  double totalDisk = 0;                      // KiB

  // The files of the active type (all of them for 0), in order; a file without a type is
  // listed only under 0.
  std::vector<UserFileData> filteredCloudFiles() const;
  // The ids of the selected files, in selection order.
  std::vector<QString> selectedFileIds() const;
  // The cloud ids of selectedDevices.
  std::vector<QString> selectedDeviceCloudIds() const;
  // Whether a file with the id of `file` is selected.
  bool isSelected(const UserFileData& file) const;
};

// The size of a cloud-disk file from its storage in KiB: "1.50GB" above 1048576 KiB, "2.00MB"
// above 1024 KiB, else the number as the server gave it and "KB".
QString cloudFileSizeText(const UserFileData& file);

// Whether the file is an app (fileType 1).
bool isCloudApp(const UserFileData& file);

// The size text, for an app followed by "  |  V" and the version name: "2.00MB  |  V1.2".
QString cloudFileDetailText(const UserFileData& file);

// The number of files of a type in the list (all of them for 0).
std::size_t cloudFileCount(const std::vector<UserFileData>& files, std::int64_t fileType);

// Used and total disk space in GiB with two decimals, from KiB: {"1.50", "10.00"}.
std::pair<QString, QString> cloudDiskGigabytes(const DeviceCloudState& state);

// Holds the cloud-disk state of the application; the cloud page, the cloud-file select dialog,
// the session and the object-storage channel change it. Runs on the UI thread; nothing throws
// to the caller.
class DeviceCloudNotifier : public StateNotifier<DeviceCloudState> {
 public:
  DeviceCloudNotifier();

  void clearSelected();
  void clearSelectedDevice();
  // Forgets the cloud disk of the account whose session ended, so that the next account never
  // sees it: the file list, both selections and the disk figures go at once, a load still on its
  // way is dropped when it comes, and the next cloud-disk screen shown loads the list anew
  // (loadIfStale). The file-type filter, a choice of the view, stays.
  void clearAccount();
  // Loads the file list when none was asked for since the last clearAccount.
  void loadIfStale();
  // Adds (select) or removes the files by id; publishes only when the selection's length changed.
  void selectFiles(const std::vector<UserFileData>& files, bool select);
  // Removes the files with these ids from the selection; publishes only when its length changed.
  void deleteSelectedSomeFile(const std::vector<QString>& ids);
  // Any index is stored as given.
  void setFileTypeFilter(std::int64_t index);
  void updateCloudFiles(std::vector<UserFileData> files);
  // Reloads the used and total disk space; a failure keeps the figures and shows nothing.
  QCoro::Task<void> updateCloudDisk();
  // Starts loading the file list, with the loading overlay, and returns at once.
  void getUserCloudFiles();
  // The load itself: "正在获取云盘数据..." while it runs; on success the list and then the disk
  // usage (not waited for); on failure "获取云盘数据失败" and the message, the list kept.
  QCoro::Task<void> loadUserCloudFiles();

 private:
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);  // checked after each wait
  // Counts the accounts whose cloud disk was forgotten: an answer asked for under an earlier
  // count belongs to an ended session.
  std::uint64_t _account = 0;
  std::uint64_t _listAskedIn = 0;  // the count when the file list was last asked for
};
