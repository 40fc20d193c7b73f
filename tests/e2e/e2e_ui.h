#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <string>

#include "e2e_world.h"

class CDialogLumoForm;
class QImage;
class QWidget;

// A user's hands and eyes on the application's widgets. The application runs from data/app.so
// with its own copy of its classes, so widgets are found as a user finds them: by what they are
// (their class name), their object name, their tooltip, and where they are shown.
namespace e2e::ui {

// Makes the offscreen platform's screen a desktop's (1920 × 1080) instead of its 800 × 600, on
// which the control window's first size (839 high) would not fit. Before the world starts.
void useDesktopScreen();

// Runs the event loop until the condition holds; false when the bound passed first.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kWait);

// The shown widgets (visible, in a visible window) that are or derive from the class, under
// `root` or in every window, in creation order.
QList<QWidget*> shown(const char* className, QWidget* root = nullptr);
// The shown widget with the object name (of the class when given), or none.
QWidget* shownNamed(const QString& objectName, QWidget* root = nullptr,
                    const char* className = "QWidget");
// Waits for a shown widget of the class (and with the object name when not empty).
QWidget* waitForShown(const char* className, const QString& objectName = {},
                      QWidget* root = nullptr);

// A left click at the point (the widget's centre by default), as press and release.
void click(QWidget* widget, QPoint at = QPoint(-1, -1));
// A double click through the window on the widget `find` gives (`what` names it in a failure),
// at the point (its centre by default), once a check finds the widget wholly shown in its window
// and nothing over the point. The widget is asked of `find` again at every check, as the window
// may rebuild it meanwhile, and the double click comes in the check that found it shown, with
// no event handled in between. Fails when the wait runs out first, saying what the last check
// saw.
[[nodiscard]] ::testing::AssertionResult doubleClick(const std::function<QWidget*()>& find,
                                                     const std::string& what,
                                                     QPoint at = QPoint(-1, -1));
// Empties the text field inside `field` (or `field` itself) and types the text key by key;
// characters beyond Latin-1 arrive as an input method delivers them.
void typeInto(QWidget* field, const QString& text);

// What the widget shows now, as painted.
QImage picture(QWidget* widget);

// Lists of names for comparisons and failure messages.
QStringList sorted(QStringList names);
std::string joined(const QStringList& names);

// ---- the login dialog ----
// Waits for the login dialog, types the account and password, ticks the agreement and presses
// "登录"; when the account is asked for a second verification, types the SMS code and presses
// "验证". Waits until the runner was told the account's name and the dialogs have gone; false
// when that did not happen.
bool logInWithPassword(const Account& account);

// ---- the device page ----
// The left list's tabs "全部" and "分组".
void openDeviceTab(int index);
// The groups of the groups tab, as their titles show them ("直播"), in list order.
QStringList groupNames();
// The group's header widget on the groups tab.
QWidget* groupItem(const QString& name);
// The phone names listed under the group (opened first when closed).
QStringList phonesOfGroup(const QString& name);
// The phone rows of the left list that are shown, and a row by phone name (the list scrolled to
// it when it is out of view).
QList<QWidget*> phoneRows();
QWidget* phoneRow(const QString& name);
// A double click on the phone's row of the left list (see doubleClick), the row looked up by its
// name and scrolled wholly into view at every check.
[[nodiscard]] ::testing::AssertionResult doubleClickRow(const QString& name);
// The names of the phone rows shown, sorted.
QStringList phoneNames();
// The tick box of a group header or a phone row.
QWidget* tickBoxOf(QWidget* item);
// Logs in as the account and places the group's phones in the control area by ticking the group
// on the groups tab; false when a step did not happen.
bool logInAndPlaceGroup(const Account& account, const QString& group);
// Logs in as the account and places the phones of the group one by one with a click on each
// one's row on the groups tab (a click acts once a double click's time has passed); false when
// a step did not happen.
bool logInAndPlacePhones(const Account& account, const QString& group, const QStringList& phones);
// The shown tile whose preview is the texture, none when no tile shows it.
QWidget* tileShowing(qint64 texture);
// The texts of the loading boxes that are up, fading ones included: none once every loading
// overlay has gone.
QStringList loadingBoxes();
// The tiles of the control area that are shown.
QList<QWidget*> tiles();
// The texture id a tile's preview shows; -1 when it shows none.
qint64 tileTexture(QWidget* tile);
// The count of selected phones the control area's footer shows; -1 when it shows none.
int selectedCount();
// Ticks every placed phone with the toolbar's select-all box (when not all are).
bool selectAllPlaced();
// The control windows the runner shows now.
QList<CDialogLumoForm*> controlWindows();
// Opens the control area's menus one after another until one offers the entry, and chooses it;
// false when none offers it.
bool chooseMenuEntry(const QString& entry);

}  // namespace e2e::ui
