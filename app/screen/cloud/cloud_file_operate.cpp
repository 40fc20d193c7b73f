/*
 * Builds the toolbar row and keeps it in step with DeviceCloudNotifier: the buttons act on the
 * notifier or open a dialog, and the state listener runs redraw(), which sets the select-all box
 * and shows or hides the two phone actions. The file list is requested at the end of construction,
 * once the listener is in place.
 */
#include "screen/cloud/cloud_file_operate.h"

#include <QHBoxLayout>

#include "commons/utils/varno_dialog.h"
#include "provider/cloud_device_services.h"
#include "provider/device_cloud.h"
#include "provider/provider_container.h"
#include "screen/cloud/cloud_page_dialogs.h"
#include "screen/cloud/cloud_session.h"
#include "screen/cloud/cloud_widgets.h"

CloudFileOperate::CloudFileOperate(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container), _cloud(container.read<DeviceCloudNotifier>()) {
  setObjectName(QStringLiteral("CloudFileOperate"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);

  _selectAll = new CloudCheckBox(QStringLiteral("全选"), this);
  connect(_selectAll, &TappableWidget::tapped, this, [this] { tapSelectAll(_cloud); });
  layout->addWidget(_selectAll);

  ProviderContainer* providers = &_container;
  _refresh = new CloudIconButton(
      QStringLiteral("assets/svg/cloud_refresh.svg"), QStringLiteral("刷新"), false,
      [this] { whenLoggedIn([this] { _cloud.getUserCloudFiles(); }); }, this);
  layout->addWidget(_refresh);
  _delete = new CloudIconButton(
      QStringLiteral("assets/svg/cloud_delete.svg"), QStringLiteral("删除"), false,
      [this, providers] { whenLoggedIn([providers] { showDeleteFileDialog(*providers); }); }, this);
  layout->addWidget(_delete);
  layout->addStretch(1);

  _push = new CloudIconButton(
      QStringLiteral("assets/svg/cloud_upload_batch.svg"), QStringLiteral("上传至云机"), false,
      [providers] {
        // Set before the dialog opens, as the uninstall action likewise clears the device choice
        // first; keep both calls ahead of showCloudSelectDialog().
        providers->read<CloudDeviceServices>().setNetdiskTreeType();
        showCloudSelectDialog(*providers, CloudSelectDialog::Mode::push);
      },
      this);
  layout->addWidget(_push);
  _uninstall = new CloudIconButton(
      QStringLiteral("assets/svg/cloud_unload.svg"), QStringLiteral("卸载"), false,
      [this, providers] {
        _cloud.clearSelectedDevice();
        showCloudSelectDialog(*providers, CloudSelectDialog::Mode::uninstall);
      },
      this);
  layout->addWidget(_uninstall);

  _subscription = _cloud.listen([this](const DeviceCloudState& state) { redraw(state); }, true);
  _cloud.getUserCloudFiles();
}

void CloudFileOperate::whenLoggedIn(const std::function<void()>& action) {
  // Checked at each tap, not when the toolbar is built, because the session can change while the
  // toolbar lives.
  if (!cloudUserLoggedIn(_container)) {
    VarnoDialog::showToast(QStringLiteral("请登录后操作"), false);
    return;
  }
  action();
}

void CloudFileOperate::redraw(const DeviceCloudState& state) {
  _selectAll->setCheckState(selectAllState(state));
  // Looks at the selection itself, not at the filtered list, so a selected file that the filter
  // hides still keeps both buttons shown.
  const bool anySelected = !state.selectedFiles.empty();
  _push->setVisible(anySelected);
  _uninstall->setVisible(anySelected);
}
