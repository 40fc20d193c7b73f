#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include "commons/widgets/tappable_widget.h"

class OverlayPanel;

// One entry of a popup menu: its row view (an icon and a text, built by the caller each time the
// menu opens), its value and its action.
struct VarnoMenuItem {
  std::function<QWidget*()> child;
  bool value = true;
  std::function<void()> onTap;
};

struct VarnoPopupMenuOptions {
  QList<VarnoMenuItem> items;
  std::optional<QString> key{};  // the menu's id; "null" without one
  int width = 120;
  int itemHeight = 32;
  qreal radius = 3;
  QColor background = Qt::white;
  int selectedIndex = -1;  // the entry to highlight; one outside the entries highlights none
};

// A small menu that drops down from its anchor while the pointer rests on the anchor or on the
// menu. Every pointer event goes through the debounce under "popup-menu-" + id + "-show" or
// "-hide" (200 ms), so the menu opens 200 ms after the pointer enters the anchor, stays open
// while the pointer moves from the anchor into it within 300 ms, and closes 300 ms after the
// pointer leaves it (500 ms after it leaves the anchor without entering the menu).
class VarnoPopupMenu : public QWidget {
  Q_OBJECT

 public:
  VarnoPopupMenu(QWidget* anchor, VarnoPopupMenuOptions options, QWidget* parent = nullptr);
  ~VarnoPopupMenu() override;

  QString id() const { return _tag; }
  QWidget* anchor() const { return _anchor; }
  bool isMenuVisible() const { return _popup != nullptr; }
  bool wantedOpen() const { return _wantedOpen; }
  // The open menu, null while closed.
  OverlayPanel* menuPanel() const { return _popup; }

  // Sets wanted-open; after `delay` opens the menu if it is still wanted and not open.
  void _showMenu(std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  // Clears wanted-open; after `delay` closes the menu if it is still unwanted and open.
  void _hideMenu(std::chrono::milliseconds delay = std::chrono::milliseconds(0));

  static QString showKey(const QString& id);
  static QString hideKey(const QString& id);
  static constexpr std::chrono::milliseconds debounceTime{200};
  static constexpr int verticalPadding = 8;
  static constexpr int horizontalPadding = 2;
  static constexpr int anchorGap = 4;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void openPopup();
  void closePopup();

  QWidget* _anchor;
  QList<VarnoMenuItem> _items;  // fixed at creation
  VarnoPopupMenuOptions _options;
  QString _tag;
  bool _wantedOpen = false;
  QPointer<OverlayPanel> _popup;
};

// One entry of the open popup menu: a full-width button holding the entry's row view.
class VarnoPopupMenuEntry : public HoverTappableWidget {
  Q_OBJECT

 public:
  VarnoPopupMenuEntry(QWidget* child, bool selected, int height, QWidget* parent = nullptr);

  bool isSelected() const { return _selected; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _selected;
};
