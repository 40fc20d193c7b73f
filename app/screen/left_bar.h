#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "commons/utils/subscription.h"
#include "commons/widgets/tappable_widget.h"
#include "commons/widgets/varno_style.h"

class ProviderContainer;

// One entry of the left bar: its SVG icon and, below it, its name (when not empty), centred in
// a column on its background colour.
class LeftBarTabItem : public TappableWidget {
  Q_OBJECT

 public:
  LeftBarTabItem(const QString& icon, const QString& name, VarnoTextStyle nameStyle,
                 std::optional<QColor> background, std::function<void()> onTap,
                 QWidget* parent = nullptr);

  // Changes the look (the active entry differs from the others).
  void setLook(const QString& icon, VarnoTextStyle nameStyle, std::optional<QColor> background);

  QString icon() const { return _icon; }
  QString name() const { return _name; }
  const VarnoTextStyle& nameStyle() const { return _nameStyle; }
  std::optional<QColor> background() const { return _background; }

  static constexpr int itemHeight = 64;
  static constexpr int iconSize = 24;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void onTap() override;

 private:
  QString _icon;
  QString _name;
  VarnoTextStyle _nameStyle;
  std::optional<QColor> _background;
  std::function<void()> _onTap;
};

// The home frame's left bar, 60 pixels wide: one entry for each page but "user", in index
// order; the active page's entry in the accent colour on white, redrawn whenever the active
// page changes. A tap on another entry switches the page when a user is logged in and opens the
// login dialog otherwise; a tap on the active entry does nothing.
class HomeLeftBar : public QWidget {
  Q_OBJECT

 public:
  explicit HomeLeftBar(ProviderContainer& container, QWidget* parent = nullptr);

  const QList<LeftBarTabItem*>& items() const { return _items; }

  static constexpr int barWidth = 60;

 private:
  void showActive(int activePage);
  void tapped(int index);

  ProviderContainer& _container;
  QList<LeftBarTabItem*> _items;
  Subscription _pages;
};
