#include "screen/device/menu_item.h"

namespace devices_control {
namespace {

std::pair<QString, MenuItem> row(const char* key, const char* icon) {
  const QString name = QString::fromUtf8(key);
  return {name, MenuItem{name, QString::fromUtf8(icon)}};
}

QString& command() {
  static QString value;
  return value;
}

}  // namespace

const std::vector<std::pair<QString, MenuItem>> mapMenuItemList = {
    row("清空列表", "assets/images/topMenu_listClear.png"),
    row("文件传输", "assets/images/topMenu_fileTransfer.png"),
    row("批量管理", "assets/images/topMenu_batchManager.png"),
    row("云手机功能", "assets/images/topMenu_batchFunction.png"),
    row("云手机管理", "assets/images/topMenu_phoneManager.png"),
    row("竖屏", "assets/images/topMenu_phoneScreenV.png"),
    row("横屏", "assets/images/topMenu_phoneScreenH.png"),
    row("重启云手机", "assets/images/subMenu_phoneRestart.png"),
    row("复制ID", "assets/images/subMenu_copyId.png"),
    row("移动分组", "assets/images/subMenu_moveGroup.png"),
    row("云手机大师", "assets/images/subMenu_phoneMaster.png"),
    row("重命名", "assets/images/subMenu_phoneRename.png"),
    row("恢复出厂", "assets/images/subMenu_phoneRecover.png"),
    row("一键root", "assets/images/subMenu_phoneRoot.png"),
    row("强制刷新", "assets/images/subMenu_phoneRefresh.png"),
    row("应用控制", "assets/images/subMenu_appControl.png"),
    row("摇一摇", "assets/images/subMenu_phoneShake.png"),
    row("截图", "assets/images/subMenu_phoneScreenshot.png"),
    row("授权云手机", "assets/images/subMenu_phoneAccredit.png"),
    row("转移云手机", "assets/images/subMenu_phoneTransfer.png"),
    row("竖屏显示", "assets/images/subMenu_phoneScreenV.png"),
    row("横屏显示", "assets/images/subMenu_phoneScreenH.png"),
};

MenuItem menuItem(const QString& key) {
  for (const auto& [entryKey, item] : mapMenuItemList) {
    if (entryKey == key) return item;
  }
  return {};
}

QString appControlCommand() { return command(); }

void setAppControlCommand(const QString& command_) { command() = command_; }

}  // namespace devices_control
