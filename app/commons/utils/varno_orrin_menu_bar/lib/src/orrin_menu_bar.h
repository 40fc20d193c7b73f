#pragma once

#include <QList>
#include <QWidget>

#include "commons/utils/varno_orrin_menu_bar/lib/src/menu_widget.h"
#include "commons/utils/varno_orrin_menu_bar/lib/src/orrin_menu_item.h"
#include "commons/widgets/varno_style.h"

class QScrollArea;

// A horizontal menu bar 32 high whose top-level items open cascading submenus: in hover mode
// 30 ms after the pointer reaches an item with children, closing 200 ms after the pointer has
// left the branch. Each top-level item keeps its own submenus. The row of items is centred and
// scrolls sideways (wheel or drag) when it is wider than the bar.
class OrrinMenuBar : public QWidget {
  Q_OBJECT

 public:
  OrrinMenuBar(QList<OrrinMenuItemPtr> items, int width,
               OrrinMenuBarMode mode = OrrinMenuBarMode::hover, QWidget* parent = nullptr);

  const QList<OrrinMenuItemPtr>& items() const { return _items; }
  QList<MenuWidget*> menuWidgets() const { return _widgets; }
  QScrollArea* scrollArea() const { return _scroll; }

  // Entry and item texts: 0xFF737689, size 14.
  static VarnoTextStyle textStyle();

  static constexpr int height = 32;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<OrrinMenuItemPtr> _items;
  QList<MenuWidget*> _widgets;
  QScrollArea* _scroll;
  // A drag along the bar scrolls it instead of tapping the item under the pointer.
  bool _dragging = false;
  int _dragStartX = 0;
  int _dragStartScroll = 0;
};
