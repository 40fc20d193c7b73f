/*
 * Shows a menu under an anchor widget while the pointer is over the anchor or the menu. Enter and
 * leave events of both are debounced and end in _showMenu or _hideMenu, which record the wanted
 * state and compare it with the actual one, at once or after a delay. The panel is built anew at
 * each opening and laid over the window, so its events arrive through an event filter. Tapping an
 * entry runs its action and then asks for the menu to close.
 */
#include "commons/widgets/varno_popup_menu.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "commons/utils/clock.h"
#include "commons/utils/debounce_throttle.h"
#include "commons/widgets/overlay_panel.h"
#include "commons/widgets/varno_style.h"

namespace {
constexpr qreal kEntryRadius = 3;
constexpr QRgb kEntryHover = 0xFFF7F7F9;
}  // namespace

VarnoPopupMenu::VarnoPopupMenu(QWidget* anchor, VarnoPopupMenuOptions options, QWidget* parent)
    : QWidget(parent),
      _anchor(anchor),
      _items(options.items),
      _options(std::move(options)),
      _tag(_options.key.value_or(QStringLiteral("null"))) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(anchor);
}

VarnoPopupMenu::~VarnoPopupMenu() {
  // The debounced callbacks hold a bare `this` and must not outlive it.
  Debounce::cancel(showKey(_tag));
  Debounce::cancel(hideKey(_tag));
  if (_popup != nullptr) {
    // The filter goes first, so that deleting the panel sends no events to this half-destroyed
    // object.
    _popup->removeEventFilter(this);
    delete _popup.data();
  }
}

QString VarnoPopupMenu::showKey(const QString& id) {
  return QStringLiteral("popup-menu-") + id + QStringLiteral("-show");
}

QString VarnoPopupMenu::hideKey(const QString& id) {
  return QStringLiteral("popup-menu-") + id + QStringLiteral("-hide");
}

void VarnoPopupMenu::enterEvent(QEnterEvent* event) {
  Debounce::debounce(showKey(_tag), debounceTime, [this] { _showMenu(); });
  QWidget::enterEvent(event);
}

void VarnoPopupMenu::leaveEvent(QEvent* event) {
  // The delay gives the pointer time to cross to the popup. If _hideMenu runs at 0 ms and entering
  // the popup leads to _showMenu at 100 ms, the check at 300 ms finds the menu wanted and leaves
  // it open.
  Debounce::debounce(hideKey(_tag), debounceTime,
                     [this] { _hideMenu(std::chrono::milliseconds(300)); });
  QWidget::leaveEvent(event);
}

bool VarnoPopupMenu::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _popup) {
    if (event->type() == QEvent::Enter) {
      Debounce::debounce(showKey(_tag), debounceTime,
                         [this] { _showMenu(std::chrono::milliseconds(300)); });
    } else if (event->type() == QEvent::Leave) {
      Debounce::debounce(hideKey(_tag), debounceTime,
                         [this] { _hideMenu(std::chrono::milliseconds(100)); });
    }
  }
  // The events are only observed here and still reach the panel.
  return QWidget::eventFilter(watched, event);
}

void VarnoPopupMenu::_showMenu(std::chrono::milliseconds delay) {
  // Set at once even when the check waits. Scheduled checks are not cancelled, so each reads the
  // latest wish when it runs, and an outdated one does nothing.
  _wantedOpen = true;
  const auto check = [this] {
    if (_wantedOpen && !isMenuVisible()) openPopup();
  };
  if (delay.count() <= 0) {
    check();
    return;
  }
  // The check uses `this`, so the guarded pointer is tested first in case the widget has gone by
  // then.
  Clock::instance().schedule(delay, [self = QPointer<VarnoPopupMenu>(this), check] {
    if (self != nullptr) check();
  });
}

void VarnoPopupMenu::_hideMenu(std::chrono::milliseconds delay) {
  _wantedOpen = false;
  const auto check = [this] {
    if (!_wantedOpen && isMenuVisible()) closePopup();
  };
  if (delay.count() <= 0) {
    check();
    return;
  }
  Clock::instance().schedule(delay, [self = QPointer<VarnoPopupMenu>(this), check] {
    if (self != nullptr) check();
  });
}

void VarnoPopupMenu::openPopup() {
  QWidget* window = this->window();
  // A widget that is its own window has no surrounding window to lay the panel over, so nothing
  // opens.
  if (window == this) return;
  auto* panel = new OverlayPanel(window, _options.radius, _options.background,
                                 PanelShadow{QColor(0, 0, 0, 51), 4, QPointF(2, 3)});
  const int count = int(_items.size());
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding,
                             verticalPadding);
  column->setSpacing(0);
  for (int index = 0; index < count; ++index) {
    const VarnoMenuItem& item = _items.at(index);
    // The child is made afresh for each opening; an item without a maker gets an empty row of the
    // same height.
    auto* entry = new VarnoPopupMenuEntry(item.child ? item.child() : nullptr,
                                          index == _options.selectedIndex, _options.itemHeight);
    connect(entry, &TappableWidget::tapped, this, [this, onTap = item.onTap] {
      if (onTap) onTap();
      _hideMenu();
    });
    column->addWidget(entry);
  }
  column->addStretch(1);
  // Below the anchor and centred on it, kept inside the window.
  const QSize size(_options.width, _options.itemHeight * count + 2 * verticalPadding);
  const QPoint anchorTop = mapTo(window, QPoint(0, 0));
  // An anchor 100 wide at x = 200 with a menu 160 wide gives 200 - 30 = 170; in a window 300 wide
  // the clamp then moves it to 140.
  int left = anchorTop.x() + (width() - size.width()) / 2;
  int top = anchorTop.y() + height() + anchorGap;
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires. A menu
  // larger than the window starts at 0.
  left = std::clamp(left, 0, std::max(0, window->width() - size.width()));
  top = std::clamp(top, 0, std::max(0, window->height() - size.height()));
  panel->setGeometry(QRect(QPoint(left, top), size));
  // The filter and _popup are set before the panel shows, because eventFilter recognises it by
  // that pointer and the pointer may already be over it.
  panel->installEventFilter(this);
  _popup = panel;
  panel->showOnTop();
}

void VarnoPopupMenu::closePopup() {
  if (_popup == nullptr) return;
  // Without this, hiding the panel under the pointer could send a leave event that asks for
  // another close.
  _popup->removeEventFilter(this);
  _popup->hide();
  _popup->deleteLater();  // the close may come from a tap on one of its entries
  _popup = nullptr;
}

VarnoPopupMenuEntry::VarnoPopupMenuEntry(QWidget* child, bool selected, int height, QWidget* parent)
    : HoverTappableWidget(parent), _selected(selected) {
  setFixedHeight(height);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  if (child != nullptr) {
    // The child lets the mouse through, so hover and taps reach the entry wherever the pointer is
    // on the row.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(child);
  }
}

void VarnoPopupMenuEntry::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor background = Qt::white;
  // Selection goes before hover, so the selected entry looks the same under the pointer.
  if (_selected) {
    background = QColor::fromRgba(VarnoColors::hoverBackground);
  } else if (isHovered()) {
    background = QColor::fromRgba(kEntryHover);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(background);
  painter.drawRoundedRect(QRectF(rect()), kEntryRadius, kEntryRadius);
}
