/*
 * Connects the cloud disk to the rest of the application through the container. Small adapters
 * pass the object-storage channel's calls on to the transfer and cloud-disk notifiers, and a
 * stand-by device service answers with nothing selected. The file tools work differently: they
 * register themselves in a global slot when built and leave it when destroyed.
 */
#include "provider/cloud_disk_install.h"

#include <QWidget>
#include <memory>

#include "commons/native/cloud_disk_tools.h"
#include "commons/native/device_cloud_services.h"
#include "commons/native/transfer_data_services.h"
#include "commons/utils/file_utils.h"
#include "commons/utils/off_thread.h"
#include "commons/utils/varno_parser_apk_info/aapt_util.h"
#include "commons/utils/varno_parser_apk_info/disable_logger.h"
#include "commons/utils/varno_parser_apk_info/parser_apk_info_aapt.h"
#include "provider/cloud_device_services.h"
#include "provider/device_cloud.h"
#include "provider/device_dialog_builders.h"
#include "provider/provider_container.h"
#include "provider/transfer_data.h"
#include "provider/transfer_data_for_channel.h"

namespace {

// Holds only a reference, so the notifier must outlive this adapter.
class DeviceCloudForChannel : public DeviceCloudServices {
 public:
  explicit DeviceCloudForChannel(DeviceCloudNotifier& cloud) : _cloud(cloud) {}

  void updateCloudFiles(std::vector<UserFileData> files) override {
    _cloud.updateCloudFiles(std::move(files));
  }
  QCoro::Task<void> updateCloudDisk() override { return _cloud.updateCloudDisk(); }

 private:
  DeviceCloudNotifier& _cloud;
};

// Until the device management is there: no phone is selected and the tree is empty.
class NoCloudDevices : public CloudDeviceServices {
 public:
  std::vector<QString> selectedDeviceCloudIds() const override { return {}; }
  std::vector<Device> selectedDevices() const override { return {}; }
  Subscription listenSelection(std::function<void()>) override { return {}; }
  void setNetdiskTreeType() override {}
  void unsetTreeType() override {}
  std::vector<Device> treeSelectedDevices() const override { return {}; }
  QWidget* buildNetdiskTree() override { return new QWidget; }
};

// The file tools the object-storage channel borrows; installed while the container holds them.
class AppCloudDiskTools : public CloudDiskTools {
 public:
  explicit AppCloudDiskTools(ProviderContainer& container) : _container(container) {
    CloudDiskTools::install(this);
  }
  ~AppCloudDiskTools() override {
    // The slot is emptied only if it still holds this object, so destroying an older instance does
    // not remove a newer one that has taken its place.
    if (CloudDiskTools::installed() == this) CloudDiskTools::install(nullptr);
  }

  QCoro::Task<QString> computeMd5(QString path) override {
    // Hashing reads the whole file, so it runs away from the calling thread; the lambda captures
    // its own copy of the path because it may run after this function has returned.
    return offThread([path] { return file_utils::computeMd5(path); });
  }
  QCoro::Task<std::optional<QString>> getAaptApp(QString folder) override {
    return AaptUtil::getAaptApp(std::move(folder));
  }
  QCoro::Task<std::optional<ApkFacts>> parseApk(QString aaptPath, QString file) override {
    // The parser lives in the coroutine frame and so survives both waits below. Its aapt path has
    // to be set up before a file is parsed.
    ParserApkInfoAapt parser(std::make_shared<DisableLogger>());
    auto init = parser.aaptInit(aaptPath);
    co_await std::move(init);
    auto parsing = parser.parseFile(file);
    const ApkInfo apk = co_await std::move(parsing);
    // The package name is the one required fact: without it the whole result is empty, while the
    // version code and name are passed on as the parser left them.
    if (!apk.packageName) co_return std::nullopt;
    co_return ApkFacts{
        .name = *apk.packageName, .versionCode = apk.versionCode, .versionName = apk.versionName};
  }
  // The cloud screens register the dialog (FileUploadProcessDialog) under its tag.
  QWidget* buildUploadProgressDialog() override {
    return _container.read<DeviceDialogBuilders>().build(QStringLiteral("uploadingFileDialog"));
  }

 private:
  ProviderContainer& _container;
};

}  // namespace

void installCloudDisk(ProviderContainer& container) {
  // The factories receive the container and look up their notifier when they run, so registering
  // them here does not itself build an adapter.
  container.overrideWith<TransferDataServices>([](ProviderContainer& c) {
    return std::make_unique<TransferDataForChannel>(c.read<TransferDataNotifier>());
  });
  container.overrideWith<DeviceCloudServices>([](ProviderContainer& c) {
    return std::make_unique<DeviceCloudForChannel>(c.read<DeviceCloudNotifier>());
  });
  container.overrideWith<CloudDeviceServices>(
      [](ProviderContainer&) { return std::make_unique<NoCloudDevices>(); });
  // The value is not used: the read is made so that the container builds the tools, whose
  // constructor puts them in the global slot.
  container.read<AppCloudDiskTools>();
}
