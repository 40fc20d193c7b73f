#include "e2e_ui.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegion>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QWidget>
#include <algorithm>

#include "control/dialog_lumo_form.h"
#include "engine/textures/texture_view.h"
#include "type_text.h"

namespace e2e::ui {

void useDesktopScreen() {
  static QTemporaryDir folder;
  QFile config(folder.filePath("screen.json"));
  if (!config.open(QIODevice::WriteOnly)) return;
  config.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920,
                   "height": 1080, "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})");
  config.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
}

namespace {

QPoint pointIn(QWidget* widget, QPoint at) {
  return at == QPoint(-1, -1) ? widget->rect().center() : at;
}

bool isShown(QWidget* widget) {
  return widget->isVisible() && widget->window() != nullptr && widget->window()->isVisible();
}

// The first shown widget of the class among the direct children, then among all descendants.
QWidget* firstShown(QWidget* parent, const char* className) {
  for (auto option : {Qt::FindDirectChildrenOnly, Qt::FindChildrenRecursively}) {
    for (QWidget* child : parent->findChildren<QWidget*>(QString(), option)) {
      if (child->inherits(className) && isShown(child)) return child;
    }
  }
  return nullptr;
}

QLineEdit* lineEditOf(QWidget* field) {
  if (auto* edit = qobject_cast<QLineEdit*>(field)) return edit;
  return field->findChild<QLineEdit*>();
}

QWidget* leftList() { return waitForShown("DevicesLeftList"); }

}  // namespace

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

QList<QWidget*> shown(const char* className, QWidget* root) {
  QList<QWidget*> found;
  const QList<QWidget*> candidates =
      root != nullptr ? root->findChildren<QWidget*>() : QApplication::allWidgets();
  for (QWidget* widget : candidates) {
    if (widget->inherits(className) && isShown(widget)) found << widget;
  }
  return found;
}

QWidget* shownNamed(const QString& objectName, QWidget* root, const char* className) {
  for (QWidget* widget : shown(className, root)) {
    if (widget->objectName() == objectName) return widget;
  }
  return nullptr;
}

QWidget* waitForShown(const char* className, const QString& objectName, QWidget* root) {
  QWidget* found = nullptr;
  waitFor([&] {
    for (QWidget* widget : shown(className, root)) {
      if (objectName.isEmpty() || widget->objectName() == objectName) {
        found = widget;
        return true;
      }
    }
    return false;
  });
  return found;
}

void click(QWidget* widget, QPoint at) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, pointIn(widget, at));
}

::testing::AssertionResult doubleClick(const std::function<QWidget*()>& find,
                                       const std::string& what, QPoint at) {
  // Through the window, as the window system delivers a user's double click: two presses and
  // releases, the second press made a double click by Qt and given to whatever is under the
  // pointer by then (an overlay opened by the first click takes it). Like a user, it waits until
  // the window shows the whole widget (a list builds rows a little past its view) and nothing (a
  // loading box still fading out) covers the point. Events handled between two checks may
  // delete the widget, so none is kept from one check to the next.
  std::string seen = "nothing checked";
  const bool clicked = waitFor([&] {
    QWidget* widget = find();
    if (widget == nullptr) {
      seen = "not found";
      return false;
    }
    if (!isShown(widget)) {
      seen = "not shown";
      return false;
    }
    if (!QRegion(widget->rect()).subtracted(widget->visibleRegion()).isEmpty()) {
      seen = "only partly in the window's view";
      return false;
    }
    QWidget* top = widget->window();
    const QPoint point = widget->mapTo(top, pointIn(widget, at));
    QWidget* under = top->childAt(point);
    if (under == nullptr || (under != widget && !widget->isAncestorOf(under))) {
      seen = under != nullptr ? std::string("covered by ") + under->metaObject()->className()
                              : std::string("outside the window's widgets");
      return false;
    }
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, point);
    return true;
  });
  if (clicked) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "no double click on " << what << " before the wait ran out: it was " << seen
         << " at the last check";
}

void typeInto(QWidget* field, const QString& text) {
  QLineEdit* edit = lineEditOf(field);
  if (edit == nullptr) return;
  click(edit);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Backspace);
  bool latin1 = true;
  for (QChar character : text) latin1 = latin1 && character.unicode() < 0x100;
  if (latin1)
    QTest::keyClicks(edit, text);
  else
    test_support::typeText(edit, text);
}

QImage picture(QWidget* widget) { return widget->grab().toImage(); }

QStringList sorted(QStringList names) {
  names.sort();
  return names;
}

std::string joined(const QStringList& names) { return names.join(',').toStdString(); }

bool logInWithPassword(const Account& account) {
  World& world = World::get();
  // The application tells the runner whose session it is once the login has been accepted.
  const std::string mobile = account.mobile;
  const auto switches = [&world, &mobile] {
    std::size_t count = 0;
    for (const ManagerMessage& message : world.managerMessages()) {
      const auto* user = std::get_if<std::string>(&message.arguments);
      count += message.fromApp && message.method == "SwitchUser" && user && *user == mobile;
    }
    return count;
  };
  const std::size_t before = switches();

  QWidget* form = waitForShown("AccountLogin");
  if (form == nullptr) return false;
  if (QWidget* tab = shownNamed(QStringLiteral("密码登录"), form)) click(tab);
  QWidget* field = waitForShown("QWidget", QStringLiteral("account"), form);
  QWidget* password = waitForShown("QWidget", QStringLiteral("password"), form);
  QWidget* agreement = shownNamed(QStringLiteral("agreement"), form);
  QWidget* login = shownNamed(QStringLiteral("login"), form);
  if (field == nullptr || password == nullptr || agreement == nullptr || login == nullptr)
    return false;
  typeInto(field, QString::fromLatin1(account.mobile));
  typeInto(password, QString::fromLatin1(account.password));
  click(agreement);  // every login dialog opens with the agreement not ticked
  click(login);

  // A login from a new device asks for the code sent by SMS first.
  QWidget* verification = nullptr;
  if (!waitFor([&] {
        const QList<QWidget*> asking = shown("AccountSecondVerify");
        verification = asking.value(0);
        return verification != nullptr || switches() > before;
      }))
    return false;
  if (verification != nullptr) {
    QWidget* code = waitForShown("QWidget", QStringLiteral("code"), verification);
    QWidget* verify = shownNamed(QStringLiteral("verify"), verification);
    if (code == nullptr || verify == nullptr) return false;
    typeInto(code, QString::fromLatin1(kSmsCode));
    click(verify);
    if (!waitFor([&] { return switches() > before; })) return false;
  }
  return waitFor(
      [] { return shown("AccountLogin").isEmpty() && shown("AccountSecondVerify").isEmpty(); });
}

void openDeviceTab(int index) {
  QWidget* list = leftList();
  if (list == nullptr) return;
  QWidget* tabs = firstShown(list, "TextTab");
  if (tabs == nullptr) return;
  const QList<QWidget*> items = shown("TabItem", tabs);
  if (index >= items.size()) return;
  // The page each tab shows. An open tab is not tapped again, as a user would not; after a tap
  // the road goes on once its page shows: the list takes a tap only after a pause, and a tap
  // still waiting must not land in the middle of the road's next step (a log-in, say).
  static const char* const kPages[] = {"DevicesTreeAll", "DevicesTreeGroup"};
  const auto open = [list, index] { return index >= 2 || !shown(kPages[index], list).isEmpty(); };
  if (index < 2 && open()) return;
  click(items[index]);
  waitFor(open);
}

QStringList groupNames() {
  QStringList names;
  for (QWidget* group : shown("DevicesGroupItem")) {
    if (QWidget* title = firstShown(group, "GroupTitle")) names << title->toolTip();
  }
  return names;
}

QWidget* groupItem(const QString& name) {
  for (QWidget* group : shown("DevicesGroupItem")) {
    QWidget* title = firstShown(group, "GroupTitle");
    if (title != nullptr && title->toolTip() == name) return group;
  }
  return nullptr;
}

QStringList phonesOfGroup(const QString& name) {
  QWidget* group = groupItem(name);
  if (group == nullptr) return {};
  if (shown("DevicesItem", group).isEmpty()) {
    click(firstShown(group, "GroupTitle"));
    waitFor([&] { return !shown("DevicesItem", group).isEmpty(); });
  }
  QStringList names;
  for (QWidget* row : shown("DevicesItem", group)) {
    if (QWidget* label = firstShown(row, "FittedNameLabel")) names << label->toolTip();
  }
  return names;
}

QList<QWidget*> phoneRows() { return shown("DevicesItem"); }

namespace {

QWidget* builtPhoneRow(const QString& name) {
  for (QWidget* row : phoneRows()) {
    QWidget* label = firstShown(row, "FittedNameLabel");
    if (label != nullptr && label->toolTip() == name) return row;
  }
  return nullptr;
}

// The row scrolled wholly into its list's view, as a user brings it before clicking it; the list
// may build its rows anew as it scrolls, so the row is looked up again.
QWidget* inView(QWidget* row, const QString& name) {
  for (QWidget* parent = row->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(parent);
    if (area == nullptr) continue;
    area->ensureWidgetVisible(row, 0, 0);
    QCoreApplication::processEvents();
    return builtPhoneRow(name);
  }
  return row;
}

}  // namespace

QWidget* phoneRow(const QString& name) {
  if (QWidget* row = builtPhoneRow(name)) return inView(row, name);
  // The lists build only the rows in view: scroll each one page by page, as a user looks. The
  // events run meanwhile may rebuild a part of the window and delete its scroll areas.
  QList<QPointer<QScrollArea>> areas;
  for (QWidget* widget : shown("QScrollArea")) areas << static_cast<QScrollArea*>(widget);
  for (const QPointer<QScrollArea>& area : areas) {
    if (area.isNull() || area->widget() == nullptr ||
        shown("ReorderColumn", area->widget()).isEmpty()) {
      continue;
    }
    // The bar goes with its area.
    const QPointer<QScrollBar> bar = area->verticalScrollBar();
    const int start = bar->value();
    for (int value = bar->minimum();; value += std::max(1, bar->pageStep())) {
      bar->setValue(std::min(value, bar->maximum()));
      QCoreApplication::processEvents();
      if (QWidget* row = builtPhoneRow(name)) return inView(row, name);
      if (bar.isNull() || value >= bar->maximum()) break;
    }
    if (bar.isNull()) continue;
    bar->setValue(start);
    QCoreApplication::processEvents();
  }
  return nullptr;
}

::testing::AssertionResult doubleClickRow(const QString& name) {
  return doubleClick([&name] { return phoneRow(name); }, "the row of " + name.toStdString());
}

QStringList phoneNames() {
  QStringList names;
  for (QWidget* row : phoneRows()) {
    for (QWidget* label : shown("FittedNameLabel", row)) names << label->toolTip();
  }
  return sorted(names);
}

QWidget* tickBoxOf(QWidget* item) { return item ? firstShown(item, "TreeTickBox") : nullptr; }

bool logInAndPlaceGroup(const Account& account, const QString& group) {
  if (!waitFor([] { return World::get().frame()->isVisible(); })) return false;
  if (!logInWithPassword(account)) return false;
  openDeviceTab(1);
  if (!waitFor([&] { return groupItem(group) != nullptr; })) return false;
  QWidget* box = tickBoxOf(groupItem(group));
  if (box == nullptr) return false;
  click(box);
  return true;
}

bool logInAndPlacePhones(const Account& account, const QString& group, const QStringList& phones) {
  if (!waitFor([] { return World::get().frame()->isVisible(); })) return false;
  if (!logInWithPassword(account)) return false;
  openDeviceTab(1);
  if (!waitFor([&] { return groupItem(group) != nullptr; })) return false;
  if (phonesOfGroup(group).isEmpty()) return false;
  for (const QString& name : phones) {
    QWidget* row = phoneRow(name);
    if (row == nullptr) return false;
    click(row);
  }
  return true;
}

QWidget* tileShowing(qint64 texture) {
  for (QWidget* tile : tiles()) {
    if (tileTexture(tile) == texture) return tile;
  }
  return nullptr;
}

QStringList loadingBoxes() {
  QStringList texts;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (widget->inherits("VarnoLoadingWidget") && widget->isVisible()) {
      texts << widget->accessibleName();
    }
  }
  return texts;
}

QList<QWidget*> tiles() {
  QList<QWidget*> inView;
  for (QWidget* tile : shown("ControlDevicesItem")) {
    if (!tile->visibleRegion().isEmpty()) inView << tile;
  }
  return inView;
}

qint64 tileTexture(QWidget* tile) {
  for (QWidget* child : tile->findChildren<QWidget*>()) {
    auto* view = dynamic_cast<engine::TextureView*>(child);
    if (view != nullptr && view->isVisible()) return view->textureId();
  }
  return -1;
}

int selectedCount() {
  auto* footer = qobject_cast<QLabel*>(shownNamed(QStringLiteral("SelectionFooter")));
  if (footer == nullptr) return -1;
  const QString plain = QTextDocumentFragment::fromHtml(footer->text()).toPlainText();
  const QRegularExpressionMatch number = QRegularExpression(QStringLiteral("(\\d+)")).match(plain);
  return number.hasMatch() ? number.captured(1).toInt() : -1;
}

bool selectAllPlaced() {
  const int placed = tiles().size();
  if (placed == 0) return false;
  if (selectedCount() == placed) return true;
  QWidget* box = waitForShown("SelectAllBox");
  if (box == nullptr) return false;
  click(box);
  return waitFor([placed] { return selectedCount() == placed; });
}

QList<CDialogLumoForm*> controlWindows() {
  QList<CDialogLumoForm*> open;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* control = dynamic_cast<CDialogLumoForm*>(window); control && control->isVisible()) {
      open << control;
    }
  }
  return open;
}

namespace {

// Closes the submenus an earlier choice left open as a user does: the pointer passes over each
// and leaves for a corner of the main window where no menu is. A menu whose submenu is open
// opens nothing when it is clicked again.
void closeOpenSubmenus() {
  const QList<QWidget*> open = shown("OrrinSubmenu");
  if (open.isEmpty()) return;
  for (QWidget* submenu : open) QTest::mouseMove(submenu, submenu->rect().center());
  QWidget* frame = World::get().frame();
  QTest::mouseMove(frame, QPoint(2, frame->height() - 2));
  waitFor([] { return shown("OrrinSubmenu").isEmpty(); });
}

}  // namespace

bool chooseMenuEntry(const QString& entry) {
  const auto offeredIn = [&entry](QWidget* submenu) -> QWidget* {
    for (QWidget* row : shown("ButtonItemWidget", submenu)) {
      for (QLabel* label : row->findChildren<QLabel*>()) {
        if (label->text() == entry && label->isVisible()) return row;
      }
    }
    return nullptr;
  };
  closeOpenSubmenus();
  for (QWidget* menu : shown("MenuWidget")) {
    const QList<QWidget*> before = shown("OrrinSubmenu");
    click(menu);
    // The menu's own submenu is the one that was not open before the click.
    QWidget* opened = nullptr;
    waitFor([&] {
      for (QWidget* submenu : shown("OrrinSubmenu")) {
        if (!before.contains(submenu)) opened = submenu;
      }
      return opened != nullptr;
    });
    if (opened == nullptr) continue;
    if (QWidget* row = offeredIn(opened)) {
      click(row);
      return true;
    }
  }
  return false;
}

}  // namespace e2e::ui
