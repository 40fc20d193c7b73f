/*
 * Asks for confirmation before the caches are cleaned through DeviceDataNotifier. Cancelling and
 * the frame's close button both dismiss the dialog by its tag, while confirming goes to _confirm.
 * That method dismisses first and cleans afterwards, so past the dismissal it must not touch the
 * widget.
 */
#include "screen/device/group/devices_clear_confirmation_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "commons/widgets/varno_dialog_box.h"
#include "provider/device_data.h"
#include "provider/provider_container.h"
#include "screen/device/dialog_buttons.h"
#include "screen/user/account/account_flow.h"

const QString DevicesClearConfirmationDialog::tag =
    QStringLiteral("devicesClearConfirmationDialog");

DevicesClearConfirmationDialog::DevicesClearConfirmationDialog(ProviderContainer& container,
                                                               QWidget* parent)
    : QWidget(parent), _container(container) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 12, 24, 20);
  auto* text = new QLabel(QStringLiteral(
      "本操作将断开所有云手机连接并清理缓存，重新连接需消耗更多时间，是否需要继续？"));
  text->setObjectName(QStringLiteral("message"));
  text->setWordWrap(true);
  // The stretch gives the message the spare height, which keeps the button row at the bottom.
  column->addWidget(text, 1);
  column->addWidget(dialog_buttons::row(tag, QStringLiteral("清理"), [this] { return _confirm(); },
                                        {.height = 36}));

  VarnoDialogBoxOptions box;
  box.title = QStringLiteral("确认清空预览列表");
  box.onClose = [] { account_flow::dismiss(tag); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new VarnoDialogBox(360, 200, body, box));
}

QCoro::Task<void> DevicesClearConfirmationDialog::_confirm() {
  // Taken before the dismissal, because the dialog and its reference member may be gone
  // afterwards; the container is not owned by the dialog and has to outlive the cleaning.
  ProviderContainer* container = &_container;
  account_flow::dismiss(tag, true);
  auto cleaned = container->read<DeviceDataNotifier>().cleanCaches();
  co_await std::move(cleaned);
}
