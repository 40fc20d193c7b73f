#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <any>
#include <functional>
#include <vector>

#include "provider/device_data.h"
#include "screen/device/list/reorder_column.h"

class ProviderContainer;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TreeTickBox;
class VarnoPopupMenu;

// Pieces shared by the two pages of the device page's left list.
namespace device_list {

// The centred message of a search that matched no phone: "未找到名称为“<keyword>”的云手机"
// with the keyword highlighted, and under it `hint` in small grey type.
QLabel* notFoundLabel(const QString& keyword, const QString& hint, QWidget* parent);
QString notFoundHtml(const QString& keyword, const QString& hint);
// The plain text of such a label (for tests and accessibility).
QString plainText(const QLabel* label);

// Shows the dialog another module registered under `tag` (with `args`); completes when it closes.
QCoro::Task<void> showDialog(ProviderContainer* container, QString tag, std::any args = {});

// Runs `action` when a user is logged in; otherwise opens the login dialog instead.
void whenLoggedIn(ProviderContainer& container, const std::function<void()>& action);

// The frame both pages share, laid into `owner`: a 40-high header (the placement box, the count,
// "保存排序", a stretch; each page adds its own buttons behind), the scrolled column of
// reorderable rows and the foot for the expiring phones' warning.
struct ListPageFrame {
  QVBoxLayout* layout = nullptr;  // owner's: the content, or the not-found message instead
  QWidget* content = nullptr;
  QHBoxLayout* headerRow = nullptr;
  TreeTickBox* box = nullptr;
  QLabel* count = nullptr;
  QPushButton* save = nullptr;
  ReorderColumn* column = nullptr;
  QVBoxLayout* foot = nullptr;
};
ListPageFrame buildListPageFrame(QWidget* owner, ProviderContainer& container,
                                 std::function<void(bool)> onTick, ReorderColumn::OnDrop onDrop);

// What a placement box does for the listed phones: ticked, places those not placed yet;
// otherwise takes them all out.
void placeOrTakeOut(ProviderContainer& container, const std::vector<Device>& listed, bool tick);

// The refresh button: reloads the device tables (the login dialog without a user).
QPushButton* refreshButton(ProviderContainer& container, QWidget* parent);

// A square icon button of the list header.
QPushButton* iconButton(const QString& asset, const QString& toolTip, QWidget* parent);
// The framed "保存排序" button that sends the custom orders to the server.
QPushButton* saveOrderButton(ProviderContainer& container, QWidget* parent);
// The sort button and its menu of `choices`, opened while the pointer rests on it; the choice
// equal to (field, type) is highlighted; choosing one calls `onChosen` once the menu is done
// with the tap (so that it may replace the menu).
VarnoPopupMenu* sortMenu(const std::vector<SortItem>& choices, const QString& field,
                         const QString& type, std::function<void(const SortItem&)> onChosen,
                         QWidget* parent);

// The index an item dropped at `to` (counted before it was taken out of `from`) ends at.
int dropTarget(int from, int to);
// The list with the item at `from` moved to dropTarget(from, to).
template <class T>
std::vector<T> moveForDrop(std::vector<T> items, int from, int to) {
  if (from < 0 || from >= int(items.size())) return items;
  T moved = std::move(items[std::size_t(from)]);
  items.erase(items.begin() + from);
  const int target = std::clamp(dropTarget(from, to), 0, int(items.size()));
  items.insert(items.begin() + target, std::move(moved));
  return items;
}

}  // namespace device_list
