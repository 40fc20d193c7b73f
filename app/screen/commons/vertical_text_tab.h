#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include "screen/commons/tab_item.h"

// One entry of a VerticalTextTab, of the item height: 0xFFF4F3F8 unless selected; a tap on the
// selected entry is not reported.
class VerticalTextTabItem : public TabItem {
 public:
  VerticalTextTabItem(const QString& label, bool selected, int height, qreal radius,
                      std::function<void()> onTap, QWidget* parent = nullptr);
};

// A vertical list of entries that does not scroll, 16 pixels apart, each of the item height
// with its label centred: the selected one white, bold, size 14 on the accent colour; the
// others 0xFF737689, normal, size 14 on 0xFFF4F3F8; corners rounded by the radius. A tap on an
// entry that is not selected calls the callback with its index; a tap on the selected one does
// nothing.
class VerticalTextTab : public QWidget {
  Q_OBJECT

 public:
  VerticalTextTab(const QStringList& labels, int selectedIndex, std::function<void(int)> onTap,
                  int itemHeight = 36, qreal radius = 6, QWidget* parent = nullptr);

  int selectedIndex() const { return _selected; }
  void setSelectedIndex(int index);
  const QList<VerticalTextTabItem*>& items() const { return _items; }

  static constexpr int spacing = 16;

 private:
  QList<VerticalTextTabItem*> _items;
  int _selected;
};
