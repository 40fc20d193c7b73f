#include "shell/my_app.h"

#include <QVBoxLayout>

#include "commons/utils/overlay/overlay_host.h"
#include "commons/widgets/varno_style.h"
#include "l10n/app_localizations.h"
#include "provider/device_dialog_builders.h"
#include "provider/global_data.h"
#include "provider/login_dialog.h"
#include "provider/neighbour_defaults.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/cloud/cloud_device_dialogs.h"
#include "screen/device/device_cloud_link.h"
#include "screen/device/device_purchase_link.h"
#include "screen/device/device_ownership_dialogs.h"
#include "screen/device/device_tool_dialogs.h"
#include "screen/device/operation/device_operation_dialogs.h"
#include "screen/home_screen.h"
#include "screen/purchase/purchase_dialogs.h"
#include "screen/user/account_dialogs.h"
#include "shell/app_window.h"
#include "shell/custom_scroll_behavior.h"
#include "shell/session_end_install.h"
#include "shell/session_overlays.h"
#include "shell/system_tray.h"

MyApp::MyApp(std::unique_ptr<AppWindow> window, std::unique_ptr<SystemTray> tray,
             Overrides overrides, QWidget* parent)
    : QWidget(parent),
      _container(std::make_unique<ProviderContainer>()),
      _window(std::move(window)),
      _tray(std::move(tray)),
      _router([this] { return new HomeScreen(*_container, *_window); }),
      _localizations(_AppLocalizationsDelegate().resolve(QLocale::system())),
      _scrollBehavior(new CustomScrollBehavior(this)) {
  setObjectName(QStringLiteral("MyApp"));
  installNeighbourDefaults(*_container);
  // The cloud disk reads the device selections and the dialog tree of the device management.
  installDeviceCloudServices(*_container);
  // The purchase screens pick phones in the device management's dialog tree.
  installDevicePurchaseTree(*_container);
  // The forced logout and the notices that follow when the server ends the session.
  installSessionEndActions();
  if (overrides) overrides(*_container);
  // "loginDialog" and the other account forms, over this container.
  account_dialogs::install(*_container);
  // The dialogs that the device screens open by tag.
  registerDeviceOperationDialogs(*_container);
  registerPurchaseDialogs(_container->read<DeviceDialogBuilders>(), *_container);
  registerCloudDiskDialogs(_container->read<DeviceDialogBuilders>(), *_container);
  // The scheduled restarts, groups, preview clearing and clipboard that the device screens open.
  registerDeviceToolDialogs(_container->read<DeviceDialogBuilders>(), *_container);
  // The authorisation and transfer windows that the control panel opens.
  registerDeviceOwnershipDialogs(_container->read<DeviceDialogBuilders>(), *_container);
  // The settings notifier makes the container the one that code outside the screens reads
  // (the request headers' token among it), so it exists from the start.
  _container->read<GlobalDataNotifier>();
  // Before any screen listens to the session: what a session opened is closed first when it ends.
  _sessionOverlays = tieOverlaysToSession(_container->read<UserDataNotifier>());
  _buildTheme();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The navigator starts at the default route, which the table does not hold: the home view.
  _home = _router.routeWithSetting({QStringLiteral("/")}).builder();
  _home->setParent(this);
  layout->addWidget(_home);
  OverlayHost::instance().install(this);
}

MyApp::~MyApp() {
  // The screens go before the container whose notifiers they watch.
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  // The login dialog's builder reaches into the container that goes with this object.
  login_dialog::setBuilder({});
  if (_tray) _tray->destroy();
}

void MyApp::_buildTheme() {
  setFont(varnoFont(14));
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(VarnoColors::textDark));
  palette.setColor(QPalette::Text, QColor::fromRgba(VarnoColors::textDark));
  palette.setColor(QPalette::Highlight, QColor::fromRgba(VarnoColors::accent));
  palette.setColor(QPalette::Base, Qt::white);
  setPalette(palette);
}
