/*
 * Builds the cloud page's two modal dialogs and passes what the user confirmed to the requests in
 * cloud_file_screen. Each show function gives DialogService a builder together with the dialog's
 * tag, and the buttons close the dialog through dismissIfOpen with that same tag. The selected
 * files are read from DeviceCloudNotifier when a button is pressed, not when the dialog opens.
 * Neither dialog waits for its request: it is dismissed straight after the call, so nothing handed
 * to a request may refer to the dialog itself.
 */
#include "screen/cloud/cloud_page_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "provider/cloud_device_services.h"
#include "provider/cloud_reload_keys.h"
#include "provider/device_cloud.h"
#include "provider/provider_container.h"
#include "screen/cloud/cloud_file_requests.h"
#include "screen/cloud/cloud_widgets.h"

namespace {

// Called while the VarnoDialogBox base is being initialised, when the dialog's own members do not
// exist yet. The close callbacks therefore work from the tag or the constructor's container
// argument and touch no member.
VarnoDialogBoxOptions titled(const QString& title, std::function<void()> onClose) {
  VarnoDialogBoxOptions options;
  options.title = title;
  options.onClose = std::move(onClose);
  return options;
}

}  // namespace

DeleteFileDialog::DeleteFileDialog(ProviderContainer& container)
    : VarnoDialogBox(360, 200, new QWidget,
                     titled(QStringLiteral("删除应用"), [] { dismissIfOpen(tag); })),
      _container(container) {
  setObjectName(QLatin1String(tag));
  auto* layout = new QVBoxLayout(child());
  layout->setContentsMargins(20, 10, 20, 20);
  auto* question = new QLabel(QStringLiteral("确认删除选中项吗？"), child());
  question->setFont(varnoFont(14));
  // Stretch 1 gives the question the height that the button row leaves over.
  layout->addWidget(question, 1, Qt::AlignCenter);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  _cancel = new VarnoTextButton(QStringLiteral("取消"),
                                {.onPressed = [] { dismissIfOpen(tag); },
                                 .type = ButtonType::normal,
                                 .outlined = true,
                                 .width = 90,
                                 .height = 36},
                                child());
  buttons->addWidget(_cancel);
  _confirm =
      new VarnoTextButton(QStringLiteral("确认"),
                          {.onPressed = [this] { confirm(); }, .width = 90, .height = 36}, child());
  buttons->addWidget(_confirm);
  layout->addLayout(buttons);
}

// Takes its own list of the ids first. With nothing selected it shows the toast and returns before
// the dismissal, so the dialog stays open.
void DeleteFileDialog::confirm() {
  DeviceCloudNotifier& cloud = _container.read<DeviceCloudNotifier>();
  const std::vector<QString> ids = cloud.state().selectedFileIds();
  if (ids.empty()) {
    VarnoDialog::showToast(QStringLiteral("请选择需要删除的文件"), false);
    return;
  }
  // Captures the notifier and not `this`, because the dialog is dismissed below and may be gone
  // when the callback runs. The notifier has to outlive the request.
  cloud_file_screen::deleteFiles(ids, [&cloud] {
    cloud.clearSelected();
    // The grid's reload takes the place of the deletion's overlay.
    return cloud_file_list::globalFileListKey().reload();
  });
  dismissIfOpen(tag);
}

CloudSelectDialog::CloudSelectDialog(ProviderContainer& container, Mode mode)
    : VarnoDialogBox(400, 600, new QWidget,
                     titled(QStringLiteral("选择云机"),
                            [&container] {
                              container.read<CloudDeviceServices>().unsetTreeType();
                              dismissIfOpen(tag);
                            })),
      _container(container),
      _mode(mode) {
  setObjectName(QLatin1String(tag));
  auto* layout = new QVBoxLayout(child());
  layout->setContentsMargins(20, 10, 20, 20);
  layout->setSpacing(12);
  // The tree gets all the spare height; act() later asks the same service which phones are ticked
  // in it.
  layout->addWidget(container.read<CloudDeviceServices>().buildNetdiskTree(), 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  _action =
      new VarnoTextButton(mode == Mode::push ? QStringLiteral("上传") : QStringLiteral("卸载"),
                          {.onPressed = [this] { act(); }, .width = 100, .height = 36}, child());
  buttons->addWidget(_action);
  layout->addLayout(buttons);
}

void CloudSelectDialog::act() {
  DeviceCloudNotifier& cloud = _container.read<DeviceCloudNotifier>();
  const std::vector<Device> devices = _container.read<CloudDeviceServices>().treeSelectedDevices();
  std::vector<QString> cloudIds;
  // Keeps cloudIds parallel to devices: entry i of one belongs to entry i of the other. A phone
  // without a cloud id adds an empty string instead of being skipped, so ids a, none, c still give
  // three entries and c stays at index 2.
  for (const Device& device : devices) cloudIds.push_back(device.cloudId.value_or(QString()));
  if (_mode == Mode::uninstall) {
    cloud_file_screen::remove(cloud, cloudIds, devices, cloud.state().selectedFiles);
  } else {
    // push gives back a task, which startDetached runs on its own after the dialog has closed. It
    // gets only the file ids, whereas the uninstall above gets the whole file records.
    startDetached(cloud_file_screen::push(cloudIds, devices, cloud.state().selectedFileIds()));
  }
  dismissIfOpen(tag);
}

void showDeleteFileDialog(ProviderContainer& container) {
  // The builder holds the container by pointer, so the container must still exist when
  // DialogService calls it.
  ProviderContainer* providers = &container;
  DialogService::instance().show([providers] { return new DeleteFileDialog(*providers); },
                                 QLatin1String(DeleteFileDialog::tag));
}

void showCloudSelectDialog(ProviderContainer& container, CloudSelectDialog::Mode mode) {
  ProviderContainer* providers = &container;
  DialogService::instance().show(
      [providers, mode] { return new CloudSelectDialog(*providers, mode); },
      QLatin1String(CloudSelectDialog::tag));
}
