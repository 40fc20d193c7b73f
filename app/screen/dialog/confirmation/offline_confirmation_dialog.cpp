/*
 * Tells the user why this device was logged out. message() picks the sentence by outType and
 * body() places it above a confirm button. It is static because body() calls it while the base
 * class is still being constructed, and it can be used without a dialog.
 */
#include "screen/dialog/confirmation/offline_confirmation_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_dialog_box.h"
#include "screen/dialog/confirmation/session_notice_widgets.h"

QString OfflineConfirmationDialog::message(std::optional<int> outType, const QString& clientName,
                                           const std::optional<QString>& deviceName) {
  // Name "A" and client "B" read as A(B); without a name only (B) is left. Passing both values in
  // one arg() call matters: with chained calls, a "%2" inside the name would be replaced as well.
  const QString device =
      QStringLiteral("<span style=\"color:#5F2FF9;\">%1(%2)</span>")
          .arg(deviceName.value_or(QString()).toHtmlEscaped(), clientName.toHtmlEscaped());
  // A missing outType counts as 0 and so gets the general text, like any unknown number. Only
  // cases 1 and 2 mention the other device.
  switch (outType.value_or(0)) {
    case 1:
      return QStringLiteral("本设备登录的账号已被下线，如不是您在常用设备") + device +
             QStringLiteral("上对本设备操作下线，请尽快修改密码以保证您账号的安全。");
    case 2:
      return QStringLiteral("您的密码在设备") + device + QStringLiteral("上被修改，请重新登录。");
    case 3:
      return QStringLiteral("您的密码已被管理员修改，请重新登录。");
    default:
      return QStringLiteral("本设备登录的账号已被下线，请重新登录。");
  }
}

namespace {

VarnoDialogBoxOptions offlineConfirmationDialogBoxOptions() {
  VarnoDialogBoxOptions options;
  options.title = QStringLiteral("下线通知");
  options.onClose = [] { startDetached(VarnoDialog::dismiss(OfflineConfirmationDialog::tag)); };
  return options;
}

QWidget* body(std::optional<int> outType, const QString& clientName,
              const std::optional<QString>& deviceName) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 10, 20, 20);
  auto* text =
      noticeText(OfflineConfirmationDialog::message(outType, clientName, deviceName), content);
  text->setObjectName(QStringLiteral("message"));
  column->addWidget(text);
  column->addStretch();
  column->addWidget(noticeConfirmButton(OfflineConfirmationDialog::tag, content), 0,
                    Qt::AlignHCenter);
  return content;
}

}  // namespace

OfflineConfirmationDialog::OfflineConfirmationDialog(std::optional<int> outType, QString clientName,
                                                     std::optional<QString> deviceName)
    : VarnoDialogBox(380, 220, body(outType, clientName, deviceName),
                     offlineConfirmationDialogBoxOptions()) {}
