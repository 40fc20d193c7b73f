#pragma once

// Steps the roads of the device, cloud-disk, purchase and account pages share beyond the login
// and the device list: right-click menus, the left bar and the title bar, and the demo service
// as another client (or its own output) tells what it recorded.
#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace road_steps {

using Json = nlohmann::json;

// A right click as the window system reports it: the press and release, then the request for
// the context menu.
void rightClick(QWidget* widget);
// Waits for a shown popup menu with the entry (enabled); none when it never came.
QMenu* waitForMenu(const QString& entry);
// Clicks the entry where the menu draws it; an entry with a submenu opens the submenu.
bool chooseEntry(QMenu* menu, const QString& entry);
// Opens a right-click menu on the widget and picks the entry; false when it was not offered.
bool pickFromMenu(QWidget* widget, const QString& entry);

// The row of the phone in the selection tree under the shown widget of that object name (the
// operation dialogs', the renewal and exchange pages'), opening the tree's groups until it
// shows; none when it never does. The widget is looked up afresh at each look: pages rebuild.
QWidget* treeRow(const QString& rootName, const QString& phone);
// Ticks the phone in that tree with a click on its row; fails when its box shows no tick.
::testing::AssertionResult tickInTree(const QString& rootName, const QString& phone);

// The shown widget whose accessible name (the text it paints) is `name`, waiting for it.
QWidget* waitForAccessible(const char* className, const QString& name, QWidget* root = nullptr);

// Goes to a page of the left bar: 0 设备, 1 购买, 2 上传, 3 客服.
bool showHomePage(int index);
// The user's page, through the name in the title bar.
bool showUserPage();

// A session of the account opened over HTTP. The service keeps one session per account, so this
// takes the application's session of that account offline: for checks at a road's end.
class ServiceClient {
 public:
  ServiceClient(std::uint16_t port, const char* mobile, const char* password);
  bool loggedIn() const { return !_token.empty(); }
  // The answer's data (null when the call failed).
  Json get(const std::string& pathAndQuery) const;
  Json phones() const { return get("/api/userProduct/rewShiftList"); }
  Json orders() const { return get("/api/order/list?pageNum=1&pageSize=50"); }

 private:
  std::uint16_t _port;
  std::string _token;
};

// The phone record with the id in a list of phone records; null when missing.
Json phoneById(const Json& phones, const std::string& id);

// What the demo service wrote to its output as recorded ("demo_service: recorded {...}"), in
// order: the operations that no route lists back (pushes, orders, redemptions).
std::vector<Json> recordedByService(const std::string& outputFile);

}  // namespace road_steps
