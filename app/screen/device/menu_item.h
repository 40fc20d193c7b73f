#pragma once

#include <QString>
#include <memory>
#include <utility>
#include <vector>

// A title and the asset path of its icon.
struct MenuItem {
  QString name;
  QString icon;
};

namespace devices_control {

// The control panel's menu icons by key (each name equals its key), in table order.
extern const std::vector<std::pair<QString, MenuItem>> mapMenuItemList;
// The entry of a key; an empty item for a key not in the table.
MenuItem menuItem(const QString& key);

// The app-control command ("启动", "重启" or "停止") that the panel sets before it opens the
// app-control dialog; it keeps its last value until set again. The dialog shares it
// (appControlOperation), so its drop-down's choice is the panel's too.
QString appControlCommand();
void setAppControlCommand(const QString& command);
std::shared_ptr<QString> appControlOperation();

}  // namespace devices_control
