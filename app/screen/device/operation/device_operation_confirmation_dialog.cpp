#include "screen/device/operation/device_operation_confirmation_dialog.h"

#include <QLabel>
#include <QVBoxLayout>
#include <utility>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/methods.h"
#include "provider/device_data.h"
#include "provider/device_manager.h"
#include "provider/provider_container.h"

namespace {

const QString kLink = QStringLiteral("《Veyra云手机授权协议》");

}  // namespace

QString DeviceOperationConfirmationDialog::agreementUrl() {
  return Global::mobileWebUrl + QStringLiteral("/authagreement.html");
}

DeviceOperationConfirmationDialog::DeviceOperationConfirmationDialog(
    ProviderContainer& container, DeviceOperationConfirmationArgs args, QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent),
      _container(container),
      _args(std::move(args)) {
  const QString lead =
      QStringLiteral("您正在操作") +
      (_args.authType == 1 ? QStringLiteral("授权给他人") : QStringLiteral("他人授权给您")) +
      QStringLiteral(
          "的云手机，请您务必审慎阅读、充分理解“Veyra云手机授权协议”条款，包括但不限于"
          "为了更好的向您提供服务您可阅读");
  const QString tail =
      QStringLiteral("了解详细信息。如果您同意，请点击下面按钮开始接受我们的服务。");
  _text = lead + kLink + tail;

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 12, 24, 20);
  QLabel* paragraph = operation_dialog::label({});
  paragraph->setObjectName(QStringLiteral("paragraph"));
  paragraph->setWordWrap(true);
  paragraph->setTextFormat(Qt::RichText);
  paragraph->setText(lead.toHtmlEscaped() +
                     QStringLiteral("<a href=\"agreement\" style=\"color:#5F2FF9; "
                                    "text-decoration:none;\">") +
                     kLink + QStringLiteral("</a>") + tail.toHtmlEscaped());
  paragraph->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(paragraph, &QLabel::linkActivated, this,
          [] { startDetached(methods::launchOuterUrl(agreementUrl())); });
  column->addWidget(paragraph, 1);
  column->addWidget(operation_dialog::buttonRow(
      {operation_dialog::button(
           QStringLiteral("取消"), ButtonType::normal, [this] { dismiss(); },
           QStringLiteral("cancel")),
       operation_dialog::asyncButton(QStringLiteral("同意并进入云机"), ButtonType::primary,
                                     [this] { return agree(); }, QStringLiteral("confirm"),
                                     {120, 32})}));
  setFrame(QStringLiteral("确认操作云手机"), {380, 260}, body);
}

QCoro::Task<> DeviceOperationConfirmationDialog::agree() {
  // Once: a second tap while the dialog fades out opens nothing more.
  if (std::exchange(_agreed, true)) co_return;
  Global::setPersistentData(QStringLiteral("authList"), QString());
  // The dialog closes as soon as the phone's opening has started: opening may wait for the
  // phone's connection data and for its first frame, and shows its progress itself (the loading
  // box, then the tile), so the dialog would otherwise stand unchanged all that time.
  if (_args.source == 2) {
    startDetached(_container.read<DeviceDataNotifier>().doubleSelectDevice(_args.device));
  } else {
    startDetached(_container.read<DeviceManagerNotifier>().popupDevices(_args.device));
  }
  dismiss(true);
  co_return;
}
