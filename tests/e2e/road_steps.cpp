/*
 * Drives the application's widgets with simulated mouse input and asks the demo service, over HTTP
 * or through its output file, what it holds. The widget steps poll with e2e::ui::waitFor and turn
 * a timeout into null, false or a failed assertion for the caller to check. pickFromMenu chains
 * rightClick, waitForMenu and chooseEntry, while tickInTree builds on treeRow. ServiceClient logs
 * in while it is constructed and sends the token it got with each later call.
 */
#include "road_steps.h"

#include <httplib.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <fstream>

#include "e2e_ui.h"

namespace road_steps {

void rightClick(QWidget* widget) {
  const QPoint at = widget->rect().center();
  QTest::mousePress(widget, Qt::RightButton, Qt::NoModifier, at);
  QTest::mouseRelease(widget, Qt::RightButton, Qt::NoModifier, at);
  // QTest's press and release bring no context menu request with them, so one is sent by hand.
  // sendEvent returns after the handler has run, which lets the event live on the stack.
  QContextMenuEvent request(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
  QApplication::sendEvent(widget, &request);
}

QMenu* waitForMenu(const QString& entry) {
  // A QPointer, because a popup may be deleted while the wait runs: the caller then gets null
  // instead of a dangling pointer.
  QPointer<QMenu> found;
  e2e::ui::waitFor([&] {
    for (QWidget* widget : e2e::ui::shown("QMenu")) {
      auto* menu = qobject_cast<QMenu*>(widget);
      if (menu == nullptr) continue;
      for (QAction* action : menu->actions()) {
        // A disabled entry does not count, so the wait goes on until it is enabled or time runs
        // out.
        if (action->text() == entry && action->isEnabled()) {
          found = menu;
          return true;
        }
      }
    }
    return false;
  });
  return found.data();
}

// Takes the first entry with exactly this text and returns false when there is none. True means
// that the click was sent and, for an entry with a submenu, that the submenu showed; what the
// action did is left to the caller to check.
bool chooseEntry(QMenu* menu, const QString& entry) {
  for (QAction* action : menu->actions()) {
    if (action->text() != entry) continue;
    const QPoint at = menu->actionGeometry(action).center();
    QTest::mouseMove(menu, at);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
    if (QMenu* sub = action->menu()) {
      // The pointer resting on the entry opens the submenu; a click opens it at once.
      return e2e::ui::waitFor([sub] { return sub->isVisible(); });
    }
    return true;
  }
  return false;
}

bool pickFromMenu(QWidget* widget, const QString& entry) {
  if (widget == nullptr) return false;
  rightClick(widget);
  QMenu* menu = waitForMenu(entry);
  return menu != nullptr && chooseEntry(menu, entry);
}

// The pointer returned is good only until the tree is rebuilt, so use it at once or call again.
QWidget* treeRow(const QString& rootName, const QString& phone) {
  const auto find = [&phone](QWidget* root) -> QWidget* {
    for (QWidget* row : e2e::ui::shown("DevicesItemCommon", root)) {
      for (QWidget* label : e2e::ui::shown("FittedNameLabel", row)) {
        // The phone is recognised by the label's tool tip, so a row whose label has no tool tip is
        // never found.
        if (label->toolTip() == phone) return row;
      }
    }
    return nullptr;
  };
  QWidget* row = nullptr;
  e2e::ui::waitFor([&] {
    QWidget* root = e2e::ui::shownNamed(rootName);
    if (root == nullptr) return false;
    if ((row = find(root)) != nullptr) return true;
    // Groups come closed: a user opens them one after another to look.
    for (QWidget* group : e2e::ui::shown("DevicesTreeCommonGroup", root)) {
      // A group that already shows rows is open and is left alone. One that shows none, even
      // because it is empty, is clicked again at each look.
      if (!e2e::ui::shown("DevicesItemCommon", group).isEmpty()) continue;
      for (QWidget* title : e2e::ui::shown("GroupTitle", group)) e2e::ui::click(title);
      // Searched after each group, so that no further groups are opened once the phone shows.
      if ((row = find(root)) != nullptr) return true;
    }
    return false;
  });
  return row;
}

::testing::AssertionResult tickInTree(const QString& rootName, const QString& phone) {
  QWidget* row = treeRow(rootName, phone);
  if (row == nullptr) {
    // What the tree holds, shown or not, for the message.
    QStringList held;
    // allWidgets also returns hidden widgets, which tells a tree that was never built from one
    // that is merely out of view.
    for (QWidget* widget : QApplication::allWidgets()) {
      if (widget->objectName() != rootName) continue;
      held << QString("[%1 visible=%2 hidden=%3 parentVisible=%4]")
                  .arg(rootName)
                  .arg(widget->isVisible())
                  .arg(widget->isHidden())
                  .arg(widget->parentWidget() ? widget->parentWidget()->isVisible() : -1);
      // Climbs while the parent is hidden. With hidden parents A and B below a visible C it stops
      // at B; when the direct parent is visible it names the widget itself.
      QWidget* up = widget;
      while (up->parentWidget() && up->parentWidget()->isVisible() == false)
        up = up->parentWidget();
      held << QString("[first hidden ancestor %1/%2]")
                  .arg(up->metaObject()->className(), up->objectName());
    }
    if (QWidget* root = e2e::ui::shownNamed(rootName)) {
      for (QWidget* widget : root->findChildren<QWidget*>()) {
        const QString name = widget->metaObject()->className();
        if (name.startsWith("Devices") || name == "GroupTitle" || name == "FittedNameLabel") {
          held << name + (widget->isVisible() ? "" : "(hidden)") + ":" + widget->toolTip();
        }
      }
    }
    return ::testing::AssertionFailure()
           << "no row of " << phone.toStdString() << " in " << rootName.toStdString() << ": "
           << held.join(' ').toStdString();
  }
  QWidget* box = e2e::ui::tickBoxOf(row);
  if (box == nullptr) return ::testing::AssertionFailure() << "the row has no tick box";
  // The click may make the page rebuild the tree and delete this box; the QPointer then turns null
  // and the check below looks up the new one.
  const QPointer<QWidget> watched(box);
  // Taken before the click as the reference. Any change of the picture counts as the tick, so the
  // phone must be unticked when this is called.
  const QImage before = e2e::ui::picture(box);
  e2e::ui::click(row);
  // The tick shows in the box's picture (or the tree is redrawn with the phone ticked).
  if (!e2e::ui::waitFor([&] {
        if (watched) return e2e::ui::picture(watched) != before;
        QWidget* again = treeRow(rootName, phone);
        QWidget* newBox = again ? e2e::ui::tickBoxOf(again) : nullptr;
        return newBox != nullptr && e2e::ui::picture(newBox) != before;
      })) {
    return ::testing::AssertionFailure()
           << "the box of " << phone.toStdString() << " stayed unticked";
  }
  return ::testing::AssertionSuccess();
}

QWidget* waitForAccessible(const char* className, const QString& name, QWidget* root) {
  QWidget* found = nullptr;
  e2e::ui::waitFor([&] {
    for (QWidget* widget : e2e::ui::shown(className, root)) {
      if (widget->accessibleName() == name) {
        found = widget;
        return true;
      }
    }
    return false;
  });
  return found;
}

bool showHomePage(int index) {
  QWidget* bar = e2e::ui::waitForShown("HomeLeftBar");
  if (bar == nullptr) return false;
  QList<QWidget*> entries = e2e::ui::shown("LeftBarTabItem", bar);
  // Sorted by height on the screen, so the index counts from the top whatever order the widgets
  // were found in: entries at 40, 160 and 100 give the one at 100 for index 1.
  std::sort(entries.begin(), entries.end(), [](const QWidget* a, const QWidget* b) {
    return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
  });
  if (index >= entries.size()) return false;
  e2e::ui::click(entries[index]);
  return true;
}

bool showUserPage() {
  QWidget* name = e2e::ui::waitForShown("TitleBarUserArea");
  if (name == nullptr) return false;
  e2e::ui::click(name);
  return e2e::ui::waitForShown("UserSettingsPanel") != nullptr;
}

// Any failure leaves the token empty, which is what loggedIn() tests. The credentials travel in
// the query string and the body is empty.
ServiceClient::ServiceClient(std::uint16_t port, const char* mobile, const char* password)
    : _port(port) {
  httplib::Client client("127.0.0.1", port);
  const httplib::Params query{{"mobile", mobile}, {"password", password}};
  const auto answer =
      client.Post(httplib::append_query_params("/api/login/v2", query),
                  httplib::Headers{{"devicesId", "E2E-CHECK"}}, std::string(), "application/json");
  if (!answer || answer->status != 200) return;
  const Json body = Json::parse(answer->body, nullptr, false);
  // An HTTP 200 is not enough: the body carries its own code, and a missing one reads as 0 and so
  // as a failure. The discarded check comes first because value() throws on anything but an
  // object.
  if (body.is_discarded() || body.value("code", 0) != 200 || !body["data"].is_object()) return;
  _token = body["data"].value("token", std::string());
}

Json ServiceClient::get(const std::string& pathAndQuery) const {
  httplib::Client client("127.0.0.1", _port);
  const auto answer = client.Get(pathAndQuery, httplib::Headers{{"Authorization", _token}});
  if (!answer || answer->status != 200) return nullptr;
  const Json body = Json::parse(answer->body, nullptr, false);
  if (body.is_discarded() || body.value("code", 0) != 200) return nullptr;
  // A successful answer without data also gives null, the same as a failed call.
  return body.value("data", Json());
}

Json phoneById(const Json& phones, const std::string& id) {
  if (!phones.is_array()) return nullptr;
  for (const Json& phone : phones) {
    // The id may come as text or as an integer: both "1024" and 1024 match the id "1024".
    const Json& value = phone.value("id", Json());
    if ((value.is_string() && value.get<std::string>() == id) ||
        (value.is_number_integer() && std::to_string(value.get<long long>()) == id)) {
      return phone;
    }
  }
  return nullptr;
}

std::vector<Json> recordedByService(const std::string& outputFile) {
  static const std::string kMark = "demo_service: recorded ";
  std::vector<Json> records;
  std::ifstream in(outputFile);
  for (std::string line; std::getline(in, line);) {
    // The mark may stand anywhere in the line; what follows it must be one whole JSON value. A
    // line cut short is dropped, and a file that cannot be opened gives an empty list.
    const auto at = line.find(kMark);
    if (at == std::string::npos) continue;
    const Json record = Json::parse(line.substr(at + kMark.size()), nullptr, false);
    if (!record.is_discarded()) records.push_back(record);
  }
  return records;
}

}  // namespace road_steps
