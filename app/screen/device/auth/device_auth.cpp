/*
 * Supplies the authorisation window with its three tabs and builds the page for each: the request
 * form for page 0, a records list for pages 1 and 2. Both records pages share one data source,
 * created when the first of them is built and switched between current and past records by a
 * refresh on page change.
 */
#include "screen/device/auth/device_auth.h"

#include "commons/detached_task.h"
#include "provider/device_tree.h"
#include "provider/provider_container.h"
#include "screen/device/auth/device_auth_create.h"
#include "screen/device/auth/devices_auth_records.h"
#include "screen/device/auth/devices_auth_records_data_source.h"

namespace {

// Record type of a records page: 1 in force, -1 history.
int recordTypeOf(int page) { return page == 1 ? 1 : -1; }

}  // namespace

// Static because it runs before the base is constructed. The lambdas only store self here; calling
// them must wait until the object exists.
OperationWindow::Options DeviceAuth::options(DeviceAuth* self, int page) {
  Options made;
  made.title = QStringLiteral("授权管理");
  made.tag = QString::fromLatin1(tag);
  made.debounceKey = QStringLiteral("DeviceAuthChangePage");
  made.tabs = {QStringLiteral("发起授权"), QStringLiteral("授权中"), QStringLiteral("授权历史")};
  made.page = page;
  made.onPageChange = [self](int shown) { self->onPageChange(shown); };
  made.buildPage = [self](int shown) { return self->buildPage(shown); };
  return made;
}

// start() belongs in the body, where _dataSource is already constructed for the page callbacks to
// use.
DeviceAuth::DeviceAuth(ProviderContainer& container, int page)
    : OperationWindow(container, options(this, page)) {
  start();
}

// Members are destroyed before QWidget deletes its children, so a page left to the base would
// outlive _dataSource.
DeviceAuth::~DeviceAuth() {
  // The page goes before the source it reads.
  delete pageWidget();
}

void DeviceAuth::onPageChange(int page) {
  // The form has no records, and a source not yet created gets its record type from buildPage().
  if (page == 0 || !_dataSource) return;
  _dataSource->refresh({.recordType = recordTypeOf(page),
                        .authType = 0,
                        .filterKey = QString(),
                        .sortColumn = std::nullopt,
                        .force = true});
}

// The tree sync for page 0 runs detached, so the form is returned without waiting for it.
QWidget* DeviceAuth::buildPage(int page) {
  if (page == 0) {
    startDetached(container().read<DeviceTreeNotifier>().syncDevicesData());
    return new DeviceAuthCreate(container());
  }
  // The record type given here counts only at creation. Moving from page 1 to 2 reuses the source,
  // and onPageChange() switches it to -1.
  if (!_dataSource)
    _dataSource = std::make_unique<DevicesAuthRecordsDataSource>(recordTypeOf(page));
  return new DevicesAuthRecords(container(), *_dataSource);
}
