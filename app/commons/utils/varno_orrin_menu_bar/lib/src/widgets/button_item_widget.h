#pragma once

#include <QWidget>

#include "commons/utils/varno_orrin_menu_bar/lib/src/orrin_menu_item.h"
#include "commons/widgets/tappable_widget.h"

// The row of one submenu entry: a button holding, inside a padding of 4, the entry's icon, a gap
// of 4, its title on one line (a longer title overflows, it is not cut) and, for an entry with
// children, a right arrow in 0xFF999999 at the right end. The row carries the entry's key.
class ButtonItemWidget : public HoverTappableWidget {
  Q_OBJECT

 public:
  ButtonItemWidget(OrrinMenuItem* item, int height, QWidget* parent = nullptr);

  OrrinMenuItem* item() const { return _item; }
  QWidget* row() const { return _row; }
  // The width the entry needs to show all of its row.
  int naturalWidth() const;

  static constexpr int padding = 4;
  static constexpr int buttonPadding = 8;  // left and right, around the row
  static constexpr int iconGap = 4;
  static constexpr int arrowSize = 16;
  static constexpr int arrowGap = 8;
  static constexpr QRgb arrowColor = 0xFF999999;
  static constexpr qreal radius = 4;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  OrrinMenuItem* _item;
  QWidget* _row;
};
