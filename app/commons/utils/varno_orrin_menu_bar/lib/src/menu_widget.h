#pragma once

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <chrono>
#include <map>
#include <optional>

#include "commons/utils/varno_orrin_menu_bar/lib/src/orrin_menu_item.h"
#include "commons/widgets/overlay_panel.h"

#include <QMenu>

class ButtonItemWidget;
class QScrollArea;

// How the submenus of a bar open: on hover as panels over the window, or on a tap as popup menus.
enum class OrrinMenuBarMode { hover, tap };

// Where a hovered submenu goes, as distances from the window's edges; a side without a value is
// free.
struct SubmenuPlacement {
  std::optional<int> left;
  std::optional<int> top;
  std::optional<int> right;
  std::optional<int> bottom;

  bool operator==(const SubmenuPlacement&) const = default;
};

class MenuWidget;

// The open submenu of one item: a white panel of the item's children, one row each, that counts
// as hovered (with its whole branch) while the pointer moves over it.
class OrrinSubmenu : public OverlayPanel {
  Q_OBJECT

 public:
  OrrinSubmenu(MenuWidget* owner, OrrinMenuItem* item, QWidget* window);

  OrrinMenuItem* item() const { return _item; }
  QList<ButtonItemWidget*> entries() const { return _entries; }
  QScrollArea* scrollArea() const { return _scroll; }
  // The width its widest entry needs, padding included.
  int naturalWidth() const;
  int naturalHeight() const;
  // Stops reporting to its owner (when closing).
  void detach() { _owner = nullptr; }

  static constexpr int entryHeight = 36;
  static constexpr int paddingX = 2;
  static constexpr int paddingY = 8;
  static constexpr int scrollingHeight = 330;  // of a submenu of more than 10 entries
  static constexpr int minimumWidth = 150;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MenuWidget* _owner;
  OrrinMenuItem* _item;
  QScrollArea* _scroll;
  QList<ButtonItemWidget*> _entries;
};

// One top-level item of a bar with the state of its submenus: the open submenus by item key,
// and the keys of the items whose branch the pointer is over. A submenu opens 30 ms after the
// pointer reaches an item with children; 200 ms after the pointer leaves an item or submenu, the
// item's submenu closes unless its branch is hovered again, and every submenu closes when
// nothing is.
class MenuWidget : public QWidget {
  Q_OBJECT

 public:
  MenuWidget(OrrinMenuItemPtr item, OrrinMenuBarMode mode, QWidget* parent = nullptr);
  ~MenuWidget() override;

  OrrinMenuItem* item() const { return _item.get(); }
  OrrinMenuBarMode mode() const { return _mode; }
  const QSet<QString>& hoveredKeys() const { return _hoveredKeys; }
  // The open submenu of an item, null when none.
  OrrinSubmenu* submenuOf(const OrrinMenuItem* item) const;
  QList<OrrinSubmenu*> openSubmenus() const;
  QMenu* tappedMenu() const { return _tappedMenu; }

  void openMenu();
  void _showSubMenuDelay(OrrinMenuItem* item);
  void showSubMenu(OrrinMenuItem* item);
  void _addHoveredPopupKey(OrrinMenuItem* item, bool addSelf = true);
  void _removeHoveredPopupKey(OrrinMenuItem* item);
  void _showHoveredPopupMenu(OrrinMenuItem* item);
  void _showTappedPopupMenu(OrrinMenuItem* item);

  // Where the submenu of an item at (x, y) of width w with n children goes in a window of
  // W × H; a top-level item opens below itself, a nested one to its right.
  static SubmenuPlacement placeSubmenu(int windowWidth, int windowHeight, QPoint position,
                                       int itemWidth, int childCount, bool topLevel);

  static constexpr std::chrono::milliseconds openDelay{30};
  static constexpr std::chrono::milliseconds closeDelay{200};
  static constexpr int height = 32;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  friend class OrrinSubmenu;

  void hover();
  void closeSubmenu(const QString& key);
  void closeAll();
  void onEntryPressed(OrrinMenuItem* entry);

  OrrinMenuItemPtr _item;
  OrrinMenuBarMode _mode;
  bool _disposed = false;
  bool _hovered = false;
  bool _pressed = false;
  std::map<QString, QPointer<OrrinSubmenu>> _submenus;
  QSet<QString> _hoveredKeys;
  QPointer<QMenu> _tappedMenu;
};
