/*
 * Fills the shared dialog box with a fixed text on the terms of an authorisation. The options
 * helper supplies the title and a close handler that dismisses by tag, so the dialog has to be
 * shown under that tag.
 */
#include "screen/device/auth/devices_auth_instructions_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "screen/user/account/account_flow.h"

namespace {

VarnoDialogBoxOptions devicesAuthInstructionsDialogBoxOptions() {
  VarnoDialogBoxOptions options;
  options.title = QStringLiteral("授权说明");
  options.titleHeight = 64;
  options.onClose = [] {
    account_flow::dismiss(QString::fromLatin1(DevicesAuthInstructionsDialog::tag));
  };
  return options;
}

}  // namespace

const QString DevicesAuthInstructionsDialog::text = QStringLiteral(
    "1、将云手机授权至他人可能会造成云手机数据的丢失，账号盗用等信息安全风险；\n"
    "2、授权后对方将获取该云手机的控制、观看权限、可能会导致云手机在运行游戏、应用进程中断，"
    "以及云手机重启、恢复出厂等操作；\n"
    "3、授权过程中存在账号被盗取等相关安全风险，Veyra云不承担因授权发生的任何安全责任，"
    "请谨慎使用该功能；\n"
    "4、授权方与被授权方可以随时取消授权关系；\n"
    "5、最大被授权设备数量可能随时变更，授权数量超限会有相应提示；\n"
    "6、授权时长不可小于24小时。");

// The base receives an empty widget; the layout and label are added through child() once the base
// has been built.
DevicesAuthInstructionsDialog::DevicesAuthInstructionsDialog()
    : VarnoDialogBox(700, 300, new QWidget, devicesAuthInstructionsDialogBoxOptions()) {
  auto* column = new QVBoxLayout(child());
  column->setContentsMargins(24, 0, 24, 20);
  auto* body = new QLabel(text, child());
  body->setObjectName(QStringLiteral("message"));
  body->setWordWrap(true);
  body->setStyleSheet(QStringLiteral("color:#333333;font-size:14px;line-height:150%;"));
  column->addWidget(body);
  // Spare height goes below the text, which therefore stays at the top.
  column->addStretch();
}
