/*
 * Sets up the two tabs of the transfer window and makes each page when it is asked for. The form
 * page is built anew and starts a device sync, while the records page reads a source that is
 * created once and then kept by the window. options() hands the callbacks for both to the base.
 */
#include "screen/device/transfer/device_transfer.h"

#include "commons/detached_task.h"
#include "provider/device_tree.h"
#include "provider/provider_container.h"
#include "screen/device/transfer/device_empower.h"
#include "screen/device/transfer/devices_transfer_records.h"
#include "screen/device/transfer/devices_transfer_records_data_source.h"

OperationWindow::Options DeviceTransfer::options(DeviceTransfer* self, int page) {
  Options made;
  made.title = QStringLiteral("转移管理");
  made.tag = QString::fromLatin1(tag);
  made.debounceKey = QStringLiteral("DeviceTransferChangePage");
  made.tabs = {QStringLiteral("设备转移"), QStringLiteral("转移记录")};
  made.page = page;
  made.onPageChange = [self](int shown) { self->onPageChange(shown); };
  made.buildPage = [self](int shown) { return self->buildPage(shown); };
  return made;
}

// The base is built before _dataSource, which the callbacks use, so start() has to wait for the
// constructor body.
DeviceTransfer::DeviceTransfer(ProviderContainer& container, int page)
    : OperationWindow(container, options(this, page)) {
  start();
}

// Members are destroyed after this body but before the base deletes its child widgets, so without
// the delete the records page would outlive _dataSource.
DeviceTransfer::~DeviceTransfer() {
  // The page goes before the source it reads.
  delete pageWidget();
}

// Does nothing until buildPage() has made the source; later visits to the records fetch them
// again.
void DeviceTransfer::onPageChange(int page) {
  if (page == 1 && _dataSource) _dataSource->refresh(std::nullopt, true);
}

QWidget* DeviceTransfer::buildPage(int page) {
  if (page == 0) {
    startDetached(container().read<DeviceTreeNotifier>().syncDevicesData());
    return new DeviceEmpower(container());
  }
  if (!_dataSource) _dataSource = std::make_unique<DevicesTransferRecordsDataSource>();
  return new DevicesTransferRecords(*_dataSource);
}
