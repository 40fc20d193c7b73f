/*
 * Runs the submenus of one top-level item, as panels over the window in hover mode or as popup
 * menus in tap mode. Pointer events on the item or on an open panel update a shared set of hovered
 * keys and schedule delayed work: one timer opens a submenu, another later compares the set with
 * the key that was left and closes what is no longer hovered. Panels report to their MenuWidget
 * through an event filter until they are detached, which has to happen before they are hidden or
 * deleted.
 */
#include "commons/utils/varno_orrin_menu_bar/lib/src/menu_widget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "commons/utils/clock.h"
#include "commons/utils/varno_orrin_menu_bar/lib/src/orrin_menu_bar.h"
#include "commons/utils/varno_orrin_menu_bar/lib/src/widgets/button_item_widget.h"
#include "commons/widgets/scroll_style.h"
#include "commons/widgets/varno_style.h"

namespace {

constexpr int kItemPaddingX = 6;
constexpr int kItemPaddingY = 2;
constexpr int kIconGap = 4;
constexpr qreal kTapRadius = 5;
constexpr qreal kSubmenuRadius = 4;
constexpr int kTappedEntryHeight = 48;

}  // namespace

OrrinSubmenu::OrrinSubmenu(MenuWidget* owner, OrrinMenuItem* item, QWidget* window)
    : OverlayPanel(window, kSubmenuRadius, Qt::white,
                   PanelShadow{QColor(0, 0, 0, 51), 4, QPointF(2, 3)}),
      _owner(owner),
      _item(item) {
  setMouseTracking(true);
  // The panel filters its own events too, because the loop over findChildren below covers its
  // descendants but not the panel itself.
  installEventFilter(this);
  _scroll = new QScrollArea(this);
  styleThinScrollArea(_scroll);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setWidgetResizable(true);
  auto* column = new QWidget();
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (const OrrinMenuItemPtr& child : item->children()) {
    auto* entry = new ButtonItemWidget(child.get(), entryHeight, column);
    connect(entry, &TappableWidget::tapped, this, [this, entry] {
      // A detached panel lives on until its deferred deletion, so a tap can still arrive after the
      // owner has been cleared.
      if (_owner != nullptr) _owner->onEntryPressed(entry->item());
    });
    layout->addWidget(entry);
    _entries.append(entry);
  }
  layout->addStretch(1);
  _scroll->setWidget(column);
  column->setAutoFillBackground(false);  // the panel draws the background
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(paddingX, paddingY, paddingX, paddingY);
  frame->addWidget(_scroll);
  // Every pointer movement over any part of the submenu reaches the filter.
  for (QWidget* part : findChildren<QWidget*>()) {
    // Parts that are transparent for the mouse get no pointer events themselves. The others need
    // mouse tracking, without which Qt sends moves only while a button is held.
    if (part->testAttribute(Qt::WA_TransparentForMouseEvents)) continue;
    part->setMouseTracking(true);
    part->installEventFilter(this);
  }
}

int OrrinSubmenu::naturalWidth() const {
  int widest = 0;
  for (const ButtonItemWidget* entry : _entries) widest = std::max(widest, entry->naturalWidth());
  return widest + 2 * paddingX;
}

// Three entries, for example, need 3 * 36 + 2 * 8 = 124.
int OrrinSubmenu::naturalHeight() const {
  return int(_entries.size()) * entryHeight + 2 * paddingY;
}

// Only observes: it returns false on each path, so entries and the scroll area still handle their
// events. An entry with children is handled first, as it has a submenu of its own to open or
// close; the panel's own item is handled after it.
bool OrrinSubmenu::eventFilter(QObject* watched, QEvent* event) {
  if (_owner == nullptr) return false;
  const QEvent::Type type = event->type();
  const bool hover = type == QEvent::Enter || type == QEvent::MouseMove;
  auto* entry = qobject_cast<ButtonItemWidget*>(watched);
  if (entry != nullptr && entry->item()->hasChildren()) {
    if (hover) {
      _owner->_addHoveredPopupKey(entry->item());
      _owner->_showSubMenuDelay(entry->item());
    } else if (type == QEvent::Leave) {
      _owner->_removeHoveredPopupKey(entry->item());
    }
  }
  // A movement over any part of the submenu counts the whole branch as hovered; leaving the
  // panel leaves the submenu.
  if (type == QEvent::MouseMove || (type == QEvent::Enter && watched == this)) {
    _owner->_addHoveredPopupKey(_item);
  } else if (type == QEvent::Leave && watched == this) {
    _owner->_removeHoveredPopupKey(_item);
  }
  return false;
}

// The stretches at both ends of the row keep icon and title centred. Both are made transparent for
// the mouse, so that hover, press and release reach this widget and not its labels.
MenuWidget::MenuWidget(OrrinMenuItemPtr item, OrrinMenuBarMode mode, QWidget* parent)
    : QWidget(parent), _item(std::move(item)), _mode(mode) {
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedHeight(height);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kItemPaddingX, kItemPaddingY, kItemPaddingX, kItemPaddingY);
  row->setSpacing(0);
  row->addStretch(1);
  const bool hasTitle = !_item->title().trimmed().isEmpty();
  if (QWidget* icon = _item->icon() ? _item->icon()() : nullptr) {
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    if (hasTitle) row->addSpacing(kIconGap);
  }
  if (hasTitle) {
    auto* title = new QLabel(_item->title(), this);
    title->setFont(OrrinMenuBar::textStyle().font());
    QPalette colours = title->palette();
    colours.setColor(QPalette::WindowText, OrrinMenuBar::textStyle().color);
    title->setPalette(colours);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(title, 0, Qt::AlignVCenter);
  }
  row->addStretch(1);
  _item->attachView(this);
}

// The panels are built on the window, not on this widget, so they are deleted here explicitly.
// Each is detached first, so that events raised during its deletion cannot call back into a
// half-destroyed owner. An entry is null when its panel was already destroyed elsewhere.
MenuWidget::~MenuWidget() {
  _disposed = true;
  _hoveredKeys.clear();
  for (auto& [key, submenu] : _submenus) {
    if (submenu == nullptr) continue;
    submenu->detach();
    delete submenu.data();  // now: a later deletion could reach a gone owner
  }
  _submenus.clear();
  delete _tappedMenu.data();
}

// Lookup goes by keyText, so items with equal keys would share one submenu. The result is also
// null for an entry whose panel has been destroyed.
OrrinSubmenu* MenuWidget::submenuOf(const OrrinMenuItem* item) const {
  auto found = _submenus.find(item->keyText());
  return found != _submenus.end() ? found->second.data() : nullptr;
}

QList<OrrinSubmenu*> MenuWidget::openSubmenus() const {
  QList<OrrinSubmenu*> open;
  for (const auto& [key, submenu] : _submenus) {
    if (submenu != nullptr) open.append(submenu);
  }
  return open;
}

void MenuWidget::paintEvent(QPaintEvent*) {
  if (!_hovered) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(VarnoColors::hoverBackground));
  painter.drawRoundedRect(QRectF(rect()), kTapRadius, kTapRadius);
}

void MenuWidget::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  hover();
  QWidget::enterEvent(event);
}

void MenuWidget::mouseMoveEvent(QMouseEvent* event) {
  hover();
  QWidget::mouseMoveEvent(event);
}

void MenuWidget::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  // Moving from the item onto its panel passes through here as well; the panel's filter then puts
  // the keys back before the close check runs.
  _removeHoveredPopupKey(_item.get());
  QWidget::leaveEvent(event);
}

void MenuWidget::mousePressEvent(QMouseEvent* event) {
  _pressed = event->button() == Qt::LeftButton;
  event->accept();
}

void MenuWidget::mouseReleaseEvent(QMouseEvent* event) {
  // A tap needs the left button pressed on this widget and released inside it; sliding off before
  // the release cancels it.
  const bool tap =
      _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  _pressed = false;
  if (tap) openMenu();
}

void MenuWidget::hover() {
  _hoveredKeys.clear();
  if (!_item->hasChildren()) return;
  // Adds the ancestors' keys only, so for an item without a parent the set stays empty.
  _addHoveredPopupKey(_item.get(), false);
  _showSubMenuDelay(_item.get());
}

// A tap runs the item's action and also opens its submenu, at once and in either mode, without the
// hover delay.
void MenuWidget::openMenu() {
  if (_item->onTap()) _item->onTap()();
  if (_item->hasChildren()) showSubMenu(_item.get());
}

// The opening is not cancelled when the pointer leaves early. If it leaves after 10 ms, the
// submenu still opens at 30 ms and the close check at 210 ms removes it. The QPointer covers this
// widget being destroyed in between.
void MenuWidget::_showSubMenuDelay(OrrinMenuItem* item) {
  Clock::instance().schedule(openDelay, [self = QPointer<MenuWidget>(this), item] {
    if (self != nullptr) self->showSubMenu(item);
  });
}

void MenuWidget::showSubMenu(OrrinMenuItem* item) {
  if (!item->hasChildren() || _disposed) return;
  if (_mode == OrrinMenuBarMode::hover) {
    _showHoveredPopupMenu(item);
  } else {
    _showTappedPopupMenu(item);
  }
}

// Marks the ancestors as well, so that the parent panels stay open while the pointer is in a
// nested one. With A > B > C, hovering entry C inserts C, B and A.
void MenuWidget::_addHoveredPopupKey(OrrinMenuItem* item, bool addSelf) {
  if (addSelf) _hoveredKeys.insert(item->keyText());
  for (OrrinMenuItem* parent = item->parent(); parent != nullptr; parent = parent->parent()) {
    _hoveredKeys.insert(parent->keyText());
  }
}

// Empties the whole set and lets later pointer events refill it before the check. If the pointer
// moves from entry C to a sibling in B's panel, B and its ancestors are back in the set, so only
// C's submenu closes; if nothing came back, all of them close. The key is copied, so the check
// does not touch the item.
void MenuWidget::_removeHoveredPopupKey(OrrinMenuItem* item) {
  _hoveredKeys.clear();
  Clock::instance().schedule(closeDelay,
                             [self = QPointer<MenuWidget>(this), key = item->keyText()] {
                               if (self == nullptr || self->_disposed) return;
                               if (!self->_hoveredKeys.contains(key)) self->closeSubmenu(key);
                               if (self->_hoveredKeys.isEmpty()) self->closeAll();
                             });
}

void MenuWidget::onEntryPressed(OrrinMenuItem* entry) {
  if (entry->onTap()) entry->onTap()();
  // Without further movement over the menu the set stays empty, so a pressed entry closes the
  // whole cascade after closeDelay.
  _removeHoveredPopupKey(entry);
}

void MenuWidget::closeSubmenu(const QString& key) {
  auto found = _submenus.find(key);
  if (found == _submenus.end()) return;
  if (OrrinSubmenu* submenu = found->second) {
    submenu->detach();
    submenu->hide();
    submenu->deleteLater();  // the check may run while the pointer is over it
  }
  // Must come last: closeAll passes a reference to the key stored in this very map node, which the
  // erase destroys.
  _submenus.erase(found);
}

void MenuWidget::closeAll() {
  while (!_submenus.empty()) closeSubmenu(_submenus.begin()->first);
}

// Tries the preferred spot first and gives up a side only when a panel of minimumWidth would not
// fit. In a window 400 wide, a nested entry at x 250 of width 200 gives 250 + 200 + 15 = 465, too
// far right, so right becomes 400 - 250 = 150 and the panel ends at the entry's left edge.
SubmenuPlacement MenuWidget::placeSubmenu(int windowWidth, int windowHeight, QPoint position,
                                          int itemWidth, int childCount, bool topLevel) {
  const QPoint anchor(position.x(), position.y() - 1);
  const QPoint candidate = topLevel ? anchor + QPoint(0, 32) : anchor + QPoint(itemWidth + 15, -10);
  SubmenuPlacement place{candidate.x(), candidate.y(), std::nullopt, std::nullopt};
  if (candidate.x() + OrrinSubmenu::minimumWidth > windowWidth) {
    place.left.reset();
    if (topLevel) {
      place.right = 0;
    } else {
      place.right = windowWidth - position.x();  // to the left of the parent entry
      // Amounts to itemWidth >= position.x(). An entry at (100, 50) of width 200 in a window 400
      // wide ends up at left 0, top 50 - 1 + 30 = 79.
      if ((windowWidth - position.x()) + itemWidth >= windowWidth) {
        // No room on the left either: under the entry's top, at the window's left edge.
        place = {position.x() > 15 ? 0 : position.x() + 10, position.y() - 1 + 30, std::nullopt,
                 std::nullopt};
      }
    }
  }
  // Only top-level submenus are moved to the bottom edge; a nested one keeps its top and is
  // shortened by the caller instead.
  if (candidate.y() + 43 * childCount > windowHeight && topLevel) {
    place.top.reset();
    place.bottom = 0;
  }
  return place;
}

void MenuWidget::_showHoveredPopupMenu(OrrinMenuItem* item) {
  // Each pointer move schedules another opening, so an item whose submenu is already open is
  // ignored here.
  if (_disposed || submenuOf(item) != nullptr || !item->_hasContext()) return;
  QWidget* window = this->window();
  // A widget that is its own window has no surrounding window to place a panel over.
  if (window == this) return;
  const int W = window->width();
  const int H = window->height();
  const int count = int(item->children().size());
  const SubmenuPlacement place = placeSubmenu(W, H, item->_position(), item->_size().width(), count,
                                              item->parent() == nullptr);
  auto* submenu = new OrrinSubmenu(this, item, window);
  // The lower bound shrinks with a window narrower than minimumWidth, because std::clamp requires
  // its low bound not to exceed the high one.
  const int width = std::clamp(submenu->naturalWidth(), std::min(W, OrrinSubmenu::minimumWidth), W);
  const int natural = count > 10 ? OrrinSubmenu::scrollingHeight : submenu->naturalHeight();
  // With a fixed top the panel may use only the space below it and scrolls the rest. With a free
  // top, 14 entries in a window 600 high get 330, and the top becomes 600 - 0 - 330 = 270.
  const int height = std::min(natural, place.top ? H - *place.top : H);
  int left = place.left ? *place.left : W - *place.right - width;
  // The placement tested only minimumWidth. In a window 400 wide, left 240 passes with 390, but a
  // panel 200 wide would end at 440 and is moved to 200.
  left = std::clamp(left, 0, std::max(0, W - width));  // a wide submenu stays in the window
  const int top = place.top ? *place.top : H - *place.bottom - height;
  submenu->setGeometry(left, top, width, std::max(0, height));
  _submenus[item->keyText()] = submenu;
  submenu->showOnTop();
}

void MenuWidget::_showTappedPopupMenu(OrrinMenuItem* item) {
  if (_disposed || !_item->_hasContext()) return;
  // At most one popup exists per item; the pointer is already null if the previous menu deleted
  // itself on closing.
  delete _tappedMenu.data();
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setFont(OrrinMenuBar::textStyle().font());
  menu->setStyleSheet(
      QStringLiteral("QMenu { background: white; border: none; padding: 4px 0px; }"
                     "QMenu::item { padding: 0px 16px; min-height: %1px; color: #333333; }"
                     "QMenu::item:selected { background: #F4F3F8; }")
          .arg(kTappedEntryHeight));
  for (const OrrinMenuItemPtr& child : item->children()) {
    QAction* action = menu->addAction(child->title());
    connect(action, &QAction::triggered, this, [this, child = child.get()] {
      // An entry with children only opens its next level here; its own onTap is not called in this
      // mode.
      if (child->hasChildren()) {
        // The next level opens the same way, once this menu has closed.
        QMetaObject::invokeMethod(
            this, [this, child] { _showTappedPopupMenu(child); }, Qt::QueuedConnection);
      } else if (child->onTap()) {
        child->onTap()();
      }
    });
  }
  _tappedMenu = menu;
  QWidget* window = this->window();
  // Uses the top-level item's position at each level, so a nested menu appears in the same place
  // as the one it follows.
  menu->popup(window->mapToGlobal(_item->_position() + QPoint(0, 31)));
}
