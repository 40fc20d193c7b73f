/*
 * Keeps a fixed table of menu entries, each a label with its icon path, and one string shared by
 * the whole process for the app control command. menuItem() looks entries up by label, while the
 * functions at the end all work on that same string.
 */
#include "screen/device/menu_item.h"

namespace devices_control {
namespace {

// The label serves twice, as the lookup key and as the item's name, so the two cannot differ.
std::pair<QString, MenuItem> row(const char* key, const char* icon) {
  const QString name = QString::fromUtf8(key);
  return {name, MenuItem{name, QString::fromUtf8(icon)}};
}

// Created empty on the first call; later calls return the same pointer.
const std::shared_ptr<QString>& command() {
  static const auto value = std::make_shared<QString>();
  return value;
}

}  // namespace

// A vector keeps the entries in the order written here, which a sorted map would not.
const std::vector<std::pair<QString, MenuItem>> mapMenuItemList = {
    row("清空列表", "assets/svg/topMenu_listClear.svg"),
    row("文件传输", "assets/svg/topMenu_fileTransfer.svg"),
    row("批量管理", "assets/svg/topMenu_batchManager.svg"),
    row("云手机功能", "assets/svg/topMenu_batchFunction.svg"),
    row("云手机管理", "assets/svg/topMenu_phoneManager.svg"),
    row("竖屏", "assets/svg/topMenu_phoneScreenV.svg"),
    row("横屏", "assets/svg/topMenu_phoneScreenH.svg"),
    row("重启云手机", "assets/svg/subMenu_phoneRestart.svg"),
    row("复制ID", "assets/svg/subMenu_copyId.svg"),
    row("移动分组", "assets/svg/subMenu_moveGroup.svg"),
    row("云手机大师", "assets/svg/subMenu_phoneMaster.svg"),
    row("重命名", "assets/svg/subMenu_phoneRename.svg"),
    row("恢复出厂", "assets/svg/subMenu_phoneRecover.svg"),
    row("一键root", "assets/svg/subMenu_phoneRoot.svg"),
    row("强制刷新", "assets/svg/subMenu_phoneRefresh.svg"),
    row("应用控制", "assets/svg/subMenu_appControl.svg"),
    row("摇一摇", "assets/svg/subMenu_phoneShake.svg"),
    row("截图", "assets/svg/subMenu_phoneScreenshot.svg"),
    row("授权云手机", "assets/svg/subMenu_phoneAccredit.svg"),
    row("转移云手机", "assets/svg/subMenu_phoneTransfer.svg"),
    row("竖屏显示", "assets/svg/subMenu_phoneScreenV.svg"),
    row("横屏显示", "assets/svg/subMenu_phoneScreenH.svg"),
};

MenuItem menuItem(const QString& key) {
  for (const auto& [entryKey, item] : mapMenuItemList) {
    if (entryKey == key) return item;
  }
  // An unlisted key gives a default-constructed item, not an error.
  return {};
}

QString appControlCommand() { return *command(); }

// Assigns into the existing string instead of replacing the pointer, so holders of
// appControlOperation() see the new text.
void setAppControlCommand(const QString& command_) { *command() = command_; }

std::shared_ptr<QString> appControlOperation() { return command(); }

}  // namespace devices_control
