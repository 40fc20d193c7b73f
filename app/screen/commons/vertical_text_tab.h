#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include "commons/widgets/tappable_widget.h"

// One entry of a VerticalTextTab.
class VerticalTextTabItem : public TappableWidget {
  Q_OBJECT

 public:
  VerticalTextTabItem(const QString& label, bool selected, int height, qreal radius,
                      std::function<void()> onTap, QWidget* parent = nullptr);

  QString label() const { return _label; }
  bool isSelected() const { return _selected; }
  void setSelected(bool selected);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void onTap() override;

 private:
  QString _label;
  bool _selected;
  qreal _radius;
  std::function<void()> _onTap;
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
