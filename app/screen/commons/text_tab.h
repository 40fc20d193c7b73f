#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "screen/commons/tab_item.h"

// One segment of a TextTab: no fill unless selected; every tap is reported.
class TextTabItem : public TabItem {
 public:
  TextTabItem(const QString& label, bool selected, qreal radius, std::function<void()> onTap,
              QWidget* parent = nullptr)
      : TabItem(label, selected,
                {.radius = radius, .idleFill = std::nullopt, .tapWhenSelected = true},
                std::move(onTap), parent) {}
};

// A row of equally wide segments on a background colour, clipped to its rounded shape. The
// selected segment shows its label white, bold, size 14 on the accent colour (corners rounded
// by the radius); the others 0xFF737689, normal, size 14 without fill. A tap on any segment,
// the selected one included, calls the callback with its index.
class TextTab : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QColor background = QColor::fromRgba(0xFFF4F3F8);
    qreal radius = 16;
    std::optional<int> width{};  // none: the available width
    int height = 32;
  };

  TextTab(const QStringList& labels, int selectedIndex, std::function<void(int)> onTap,
          Options options, QWidget* parent = nullptr);

  int selectedIndex() const { return _selected; }
  void setSelectedIndex(int index);
  const QList<TextTabItem*>& items() const { return _items; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<TextTabItem*> _items;
  int _selected;
  Options _options;
};
