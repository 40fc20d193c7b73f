// The start-up sequence of the process-wide statics.
#include <QCoreApplication>

#include "commons/download/download_folders.h"
#include "commons/ffi/varno_device_info.h"
#include "commons/global.h"
#include "commons/network/http/http.h"
#include "commons/utils/off_thread.h"
#include "commons/utils/upload_copies.h"
#include "database/app_database.h"

namespace {

std::unique_ptr<AppDatabase>& databaseInstance() {
  static std::unique_ptr<AppDatabase> instance;
  return instance;
}

}  // namespace

QCoro::Task<void> Global::initialize() {
  version = QStringLiteral(VEYRA_APP_VERSION);
  VarnoDeviceInfoCollector collector;
  auto collecting = collector.collect();
  deviceInfo = co_await std::move(collecting);
  readChannel();
  readLauncher();
  // Temporary copies of uploads and parts of downloads that an earlier run could not delete
  // (it was killed).
  auto sweeping = offThread(
      [] { return upload_copies::removeLeftovers() + download_folders::removeLeftoverParts(); });
  co_await std::move(sweeping);
  auto settings = initializeSettings();
  co_await std::move(settings);
  // Links open through Qt's desktop services, which need no registration.
  Http::instance();
  auto clearing = database().clearDevicesData();
  co_await std::move(clearing);
}

AppDatabase& Global::database() {
  auto& instance = databaseInstance();
  if (!instance) instance = std::make_unique<AppDatabase>();
  return *instance;
}

void Global::closeDatabase() { databaseInstance().reset(); }
