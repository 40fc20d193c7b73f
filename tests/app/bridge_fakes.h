#pragma once

// Stand-ins for the application's state that the channels reach through the provider
// reference: the device manager state, the transfer list and the cloud-disk state, and the
// cloud disk's file tools. Each records what it was asked in one call log.
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStringList>
#include <map>
#include <optional>
#include <stdexcept>

#include "commons/native/cloud_disk_tools.h"
#include "commons/native/device_cloud_services.h"
#include "commons/native/device_manager_services.h"
#include "commons/native/transfer_data_services.h"

namespace bridge_test {

inline QString dump(const Json& json) { return QString::fromStdString(json.dump()); }

class FakeDeviceManager : public DeviceManagerServices {
 public:
  std::map<QString, Json> entries;  // tokensCacheMap
  QStringList log;
  bool failWithException = false;  // modifyDeviceToken and onControllerVisible throw

  std::optional<Json> connectionEntry(const QString& deviceId) const override {
    const auto found = entries.find(deviceId);
    return found == entries.end() ? std::nullopt : std::optional<Json>(found->second);
  }
  void modifyDeviceToken(const QString& deviceId, const Json& update) override {
    log << "modifyDeviceToken " + deviceId + " " + dump(update);
    if (failWithException) throw std::runtime_error("state not available");
    const auto found = entries.find(deviceId);
    if (found == entries.end()) return;
    for (const auto& [key, value] : update.items()) found->second[key] = value;
  }
  void onControllerVisible(const QString& deviceId, bool shown) override {
    log << "onControllerVisible " + deviceId + (shown ? " true" : " false");
    if (failWithException) throw std::runtime_error("state not available");
  }
  void setPhoneSwipe(const QString& deviceId, std::int64_t code) override {
    log << "setPhoneSwipe " + deviceId + " " + QString::number(code);
  }
  void hintOperateFormOver() override { log << "hintOperateFormOver"; }
};

// The transfer list: a queued record's parts are the file itself and, for every type but apps,
// the packed tar "<folder>/<md5>.tar" (not written).
class FakeTransfers : public TransferDataServices {
 public:
  std::vector<FileChannel> queued;
  std::map<QString, std::vector<FileProgressChannel>> parts;
  QStringList log;

  std::vector<FileChannel> uploadFileList() const override { return queued; }
  std::vector<FileProgressChannel> taskParts(const QString& taskId) const override {
    const auto found = parts.find(taskId);
    return found == parts.end() ? std::vector<FileProgressChannel>() : found->second;
  }
  QCoro::Task<void> addUploadTask(FileChannel record) override {
    log << "addUploadTask " + dump(record.toJson());
    std::vector<FileProgressChannel> taskParts{
        {.filePath = record.filePath, .fileName = record.fileName, .totalSize = record.fileSize}};
    if (record.fileType != 1) {
      taskParts.push_back(
          {.filePath = QFileInfo(record.filePath).path() + "/" + record.fileMd5 + ".tar",
           .fileName = "files/" + record.fileMd5 + ".tar"});
    }
    parts[record.fileName] = taskParts;
    queued.push_back(std::move(record));
    co_return;
  }
  void onUploadProgress(Json arguments) override { log << "onUploadProgress " + dump(arguments); }
  QCoro::Task<void> onUploadResult(Json arguments) override {
    log << "onUploadResult " + dump(arguments);
    co_return;
  }
  void onDownloadProgress(Json arguments) override {
    log << "onDownloadProgress " + dump(arguments);
  }
};

class FakeCloudDisk : public DeviceCloudServices {
 public:
  QStringList log;

  void updateCloudFiles(std::vector<UserFileData> files) override {
    QStringList ids;
    for (const auto& file : files) ids << file.id.value_or("-");
    log << "updateCloudFiles " + ids.join(",");
  }
  QCoro::Task<void> updateCloudDisk() override {
    log << "updateCloudDisk";
    co_return;
  }
};

// The cloud disk's tools: a real MD5, the APK tool found or not, and the parse's answer.
class FakeTools : public CloudDiskTools {
 public:
  FakeTools() { CloudDiskTools::install(this); }
  ~FakeTools() override { CloudDiskTools::install(nullptr); }

  std::optional<QString> aapt;  // what getAaptApp finds
  std::optional<ApkFacts> apk;  // what parseApk answers
  QStringList log;

  QCoro::Task<QString> computeMd5(QString path) override {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      throw std::runtime_error("File does not exist at path: " + path.toStdString());
    }
    co_return QString::fromLatin1(
        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
  }
  QCoro::Task<std::optional<QString>> getAaptApp(QString folder) override {
    log << "getAaptApp " + folder;
    co_return aapt;
  }
  QCoro::Task<std::optional<ApkFacts>> parseApk(QString aaptPath, QString file) override {
    log << "parseApk " + aaptPath + " " + QFileInfo(file).fileName();
    co_return apk;
  }
  QWidget* buildUploadProgressDialog() override { return new QLabel("uploading"); }
};

}  // namespace bridge_test
