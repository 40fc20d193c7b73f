/*
 * Keeps the cloud-disk state and derives the texts and counts the screens show from it. Every
 * change copies the current state, alters the copy and publishes it through setState. Server loads
 * run as coroutines that note the account counter before they wait and compare it afterwards, so
 * an answer for an ended session is dropped. Loading the list also starts a refresh of the disk
 * figures.
 */
#include "provider/device_cloud.h"

#include <QLocale>
#include <algorithm>

#include "commons/detached_task.h"
#include "commons/network/request/api_outcome.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/utils/varno_dialog.h"

namespace {

// The ids are optional and compared as such, so two files without an id count as the same file.
bool sameFile(const UserFileData& a, const UserFileData& b) { return a.id == b.id; }

bool hasType(const UserFileData& file, std::int64_t fileType) {
  return file.fileType && *file.fileType == JsonNumber(fileType);
}

// A number as the server wrote it: integers without decimals, reals with at least one.
QString plainNumber(const JsonNumber& number) {
  if (number.isInteger()) return QString::number(number.toJson().get<std::int64_t>());
  QString text = QString::number(number.toDouble(), 'g', QLocale::FloatingPointShortest);
  // A real such as 512.0 is printed as "512" and gets ".0" back; text with an exponent is left as
  // it is.
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += ".0";
  return text;
}

double diskFigure(const std::optional<JsonNumber>& number) {
  return number ? number->toDouble() : 0;
}

}  // namespace

std::vector<UserFileData> DeviceCloudState::filteredCloudFiles() const {
  if (activeFileTypeIdx == 0) return userCloudFiles;
  std::vector<UserFileData> shown;
  for (const UserFileData& file : userCloudFiles) {
    if (hasType(file, activeFileTypeIdx)) shown.push_back(file);
  }
  return shown;
}

std::vector<QString> DeviceCloudState::selectedFileIds() const {
  std::vector<QString> ids;
  // A file without an id yields an empty string, so the result keeps one entry per selected file,
  // in the same positions.
  for (const UserFileData& file : selectedFiles) ids.push_back(file.id.value_or(QString()));
  return ids;
}

std::vector<QString> DeviceCloudState::selectedDeviceCloudIds() const {
  std::vector<QString> ids;
  for (const Device& device : selectedDevices) ids.push_back(device.cloudId.value_or(QString()));
  return ids;
}

bool DeviceCloudState::isSelected(const UserFileData& file) const {
  return std::any_of(selectedFiles.begin(), selectedFiles.end(),
                     [&file](const UserFileData& selected) { return sameFile(selected, file); });
}

QString cloudFileSizeText(const UserFileData& file) {
  const JsonNumber storage = file.storage.value_or(JsonNumber(0));
  const double kib = storage.toDouble();
  // Both limits are exclusive: 1572864 KiB gives 1536 after one division and shows "1.50GB",
  // whereas exactly 1048576 KiB gives 1024 and still shows "1024.00MB".
  if (kib / 1024 > 1024) return QString::number(kib / 1024 / 1024, 'f', 2) + "GB";
  if (kib > 1024) return QString::number(kib / 1024, 'f', 2) + "MB";
  return plainNumber(storage) + "KB";
}

bool isCloudApp(const UserFileData& file) { return hasType(file, 1); }

QString cloudFileDetailText(const UserFileData& file) {
  return cloudFileSizeText(file) +
         (isCloudApp(file) ? QStringLiteral("  |  V") + file.versionName.value_or(QString())
                           : QString());
}

std::size_t cloudFileCount(const std::vector<UserFileData>& files, std::int64_t fileType) {
  if (fileType == 0) return files.size();
  return std::size_t(std::count_if(files.begin(), files.end(), [fileType](const auto& file) {
    return hasType(file, fileType);
  }));
}

std::pair<QString, QString> cloudDiskGigabytes(const DeviceCloudState& state) {
  return {QString::number(state.useDisk / 1024 / 1024, 'f', 2),
          QString::number(state.totalDisk / 1024 / 1024, 'f', 2)};
}

DeviceCloudNotifier::DeviceCloudNotifier() : StateNotifier(DeviceCloudState{}) {}

void DeviceCloudNotifier::clearSelected() {
  DeviceCloudState next = state();
  next.selectedFiles.clear();
  setState(std::move(next));
}

void DeviceCloudNotifier::clearSelectedDevice() {
  DeviceCloudState next = state();
  next.selectedDevices.clear();
  setState(std::move(next));
}

void DeviceCloudNotifier::clearAccount() {
  // Raising the counter is what invalidates loads still on their way: they hold the earlier value
  // and find it changed when they resume.
  ++_account;
  DeviceCloudState next = state();
  next.userCloudFiles.clear();
  next.selectedFiles.clear();
  next.selectedDevices.clear();
  next.useDisk = 0;
  next.totalDisk = 0;
  setState(std::move(next));
}

void DeviceCloudNotifier::loadIfStale() {
  // After clearAccount raises the counter to 1 while the last request was made under 0, this loads
  // once. The load records 1 before it asks the server, so a failed load is not repeated from
  // here.
  if (_listAskedIn != _account) getUserCloudFiles();
}

void DeviceCloudNotifier::selectFiles(const std::vector<UserFileData>& files, bool select) {
  if (files.empty()) return;
  std::vector<UserFileData> selection = state().selectedFiles;
  if (select) {
    for (const UserFileData& file : files) {
      // The check runs against the growing selection, so a file given twice in one call is added
      // once.
      const bool listed =
          std::any_of(selection.begin(), selection.end(),
                      [&file](const auto& chosen) { return sameFile(chosen, file); });
      if (!listed) selection.push_back(file);
    }
  } else {
    std::erase_if(selection, [&files](const UserFileData& chosen) {
      return std::any_of(files.begin(), files.end(),
                         [&chosen](const auto& file) { return sameFile(chosen, file); });
    });
  }
  // One call either only adds or only removes, so an equal length proves that the selection is
  // unchanged and listeners need no notice.
  if (selection.size() == state().selectedFiles.size()) return;
  DeviceCloudState next = state();
  next.selectedFiles = std::move(selection);
  setState(std::move(next));
}

void DeviceCloudNotifier::deleteSelectedSomeFile(const std::vector<QString>& ids) {
  std::vector<UserFileData> selection = state().selectedFiles;
  std::erase_if(selection, [&ids](const UserFileData& chosen) {
    // A file without an id is never removed here, even when the list contains an empty string.
    return chosen.id && std::find(ids.begin(), ids.end(), *chosen.id) != ids.end();
  });
  if (selection.size() == state().selectedFiles.size()) return;
  DeviceCloudState next = state();
  next.selectedFiles = std::move(selection);
  setState(std::move(next));
}

void DeviceCloudNotifier::setFileTypeFilter(std::int64_t index) {
  DeviceCloudState next = state();
  next.activeFileTypeIdx = index;
  setState(std::move(next));
}

void DeviceCloudNotifier::updateCloudFiles(std::vector<UserFileData> files) {
  DeviceCloudState next = state();
  next.userCloudFiles = std::move(files);
  setState(std::move(next));
}

QCoro::Task<void> DeviceCloudNotifier::updateCloudDisk() {
  // The weak pointer expires with the notifier, which lets the coroutine find out after the wait
  // whether its members still exist.
  const std::weak_ptr<bool> alive = _alive;
  const std::uint64_t account = _account;
  try {
    auto asking = cloud_module::cloudDisk();
    const ApiResponse<CloudDiskResponse> reply = co_await std::move(asking);
    // The order matters: the lifetime is tested before _account is read, and success is tested
    // before the reply's data is dereferenced.
    if (alive.expired() || account != _account || !api_outcome::succeeded(reply)) co_return;
    const std::optional<CloudDiskData>& disk = reply.data->data;
    if (!disk) co_return;
    // The state is copied after the wait, not before, so that changes made meanwhile, such as a
    // new selection, are not overwritten.
    DeviceCloudState next = state();
    next.useDisk = diskFigure(disk->storage);
    next.totalDisk = diskFigure(disk->storageTotal);
    setState(std::move(next));
  } catch (...) {
    // An answer that cannot be read keeps the figures, as a failed call does.
  }
}

void DeviceCloudNotifier::getUserCloudFiles() { startDetached(loadUserCloudFiles()); }

QCoro::Task<void> DeviceCloudNotifier::loadUserCloudFiles() {
  const std::weak_ptr<bool> alive = _alive;
  const std::uint64_t account = _account;
  // Recorded before the request goes out, so a second screen calling loadIfStale during the load
  // does not start another.
  _listAskedIn = account;
  VarnoDialog::showLoading(QStringLiteral("正在获取云盘数据..."));
  std::optional<QString> failure;
  // The answer of a session that has ended since is nobody's: neither shown nor told.
  const auto current = [&] { return !alive.expired() && account == _account; };
  try {
    auto listing = cloud_module::cloudUserFile(RequestUserCloudFile{});
    const ApiResponse<CloudUserFileResponse> reply = co_await std::move(listing);
    if (current() && api_outcome::succeeded(reply)) {
      // A successful answer without a list counts as an empty cloud disk and replaces the files
      // shown.
      updateCloudFiles(reply.data->data.value_or(std::vector<UserFileData>()));
      // Started separately so that the loading overlay closes without waiting for the disk
      // figures.
      startDetached(updateCloudDisk());
    } else if (current()) {
      const std::optional<QString> message = api_outcome::messageOf(reply);
      failure = QStringLiteral("获取云盘数据失败") +
                (message ? QStringLiteral(": ") + *message : QString());
    }
  } catch (const std::exception& error) {
    if (current()) failure = QStringLiteral("获取云盘数据失败: ") + QString::fromUtf8(error.what());
  }
  if (failure) VarnoDialog::showToast(*failure, false);
  // Reached for outdated answers too, because the overlay opened above has to be closed in any
  // case; no member is touched here, so it also works after the notifier is gone.
  VarnoDialog::closeLoading();
}
