/*
 * Gives the right-click menus their look and their late-loading entries. Qt asks the style first
 * for sizes and then for painting, and both work from the same paddings, so a change to one needs
 * the other. A deferred entry starts as a disabled placeholder marked by a property; opening the
 * menu starts its loader, the style paints a spinner where it finds the mark, and the loaded
 * actions then take the placeholder's place. The spinner's position comes from the clock at each
 * paint, so a timer in the menu keeps repainting it.
 */
#include "commons/widgets/varno_menu_widget_builder.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include "commons/detached_task.h"
#include "commons/utils/assets.h"
#include "commons/utils/clock.h"
#include "commons/utils/clock_animation.h"
#include "commons/widgets/varno_circular_progress.h"

namespace {

// The dynamic property that marks a placeholder: addDeferred sets it, isLoading reads it, and both
// the style and the frame timer depend on it.
const char* const kLoadingProperty = "varnoDeferredLoading";

constexpr int kSeparatorLeft = 10;
constexpr int kSeparatorTop = 5;
constexpr int kSeparatorRight = 10;
constexpr int kSeparatorBottom = 6;
constexpr QRgb kSpinnerGrey = 0xFF9E9E9E;
constexpr qreal kSpinnerStroke = 2;

// The entry's own text, without a shortcut after a tab.
QString entryText(const QStyleOptionMenuItem& item) {
  // "Copy\tCtrl+C" gives "Copy". Measuring and painting both use this, so a shortcut neither
  // widens the menu nor shows.
  return item.text.section(QLatin1Char('\t'), 0, 0);
}

}  // namespace

VarnoDesktopMenuTheme VarnoDesktopMenuTheme::themeForBrightness(Brightness) { return {}; }

VarnoTextStyle VarnoDesktopMenuTheme::textStyle(const MenuItemState& state) const {
  QColor color = QColor::fromRgba(VarnoColors::textDark);
  // Selection in the focused menu is tested before disabled, so a disabled entry turns black while
  // it is selected there.
  if (state.selected && state.menuFocused) {
    color = Qt::black;
  } else if (state.disabled) {
    color = QColor::fromRgba(disabledText);
  }
  return {color, 14, false};
}

QColor VarnoDesktopMenuTheme::itemBackground(const MenuItemState& state) const {
  if (state.selected && state.menuFocused) return QColor::fromRgba(VarnoColors::hoverBackground);
  // Reached when another popup is on top, as when this entry's submenu is open: the entry stays
  // marked, but in the paler blue.
  if (state.selected) {
    QColor blue = QColor::fromRgba(unfocusedBlue);
    blue.setAlphaF(0.3);
    return blue;
  }
  return Qt::transparent;
}

VarnoMenuStyle::VarnoMenuStyle(VarnoDesktopMenuWidgetBuilder builder)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
      _builder(builder),
      _theme(VarnoDesktopMenuTheme::themeForBrightness(builder.brightness)) {}

int VarnoMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                const QWidget* widget) const {
  switch (metric) {
    case PM_MenuPanelWidth:
      // With blur 12 this is 13, and the body padding of 6 comes on top, so the entries begin 19
      // below the window's top.
      return frameWidth();
    case PM_MenuHMargin:
    case PM_MenuDesktopFrameWidth:
      return 0;
    case PM_MenuVMargin:
      return _theme.bodyPadding;
    case PM_SubMenuOverlap:
      // A negative overlap moves the submenu back over its parent, here by 2 * 13 = 26, since both
      // windows carry a frame of shadow and outline around their bodies.
      return -2 * frameWidth();
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

QSize VarnoMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                       const QSize& size, const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (type != CT_MenuItem || item == nullptr) {
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }
  if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    // The width is only a minimum, as QMenu stretches its entries to a common width; the height is
    // 5 + 1 + 6 = 12.
    return {kSeparatorLeft + kSeparatorRight, kSeparatorTop + 1 + kSeparatorBottom};
  }
  const QFontMetrics metrics(varnoFont(fontSize));
  const QString text = entryText(*item);
  const bool submenu = item->menuItemType == QStyleOptionMenuItem::SubMenu;
  // A placeholder has no text, so the room for the spinner stands in for the label.
  const int label = text.isEmpty() ? spinnerSize : metrics.horizontalAdvance(text);
  // A label 60 wide gives 2 * (4 + 5 + 2) + 60 = 82, and a submenu adds 6 + 18 for the chevron,
  // giving 106. The outer padding counts too, because drawControl takes it from the entry's own
  // rectangle.
  int width = 2 * (itemOuterPadding + itemPadding + labelPadding) + label +
              (submenu ? chevronGap + chevronSize : 0);
  int height =
      std::max({metrics.height(), spinnerSize, submenu ? chevronSize : 0}) + 2 * itemPadding;
  // A label too long for this limit is cut with an ellipsis in drawControl.
  return {std::min(width, int(_builder.maxWidth)), height};
}

void VarnoMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
  if (element == PE_FrameMenu) return;  // drawn with the panel
  if (element != PE_PanelMenu) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The inset leaves the shadow its room inside the window, which could not paint beyond its own
  // edge.
  const QRectF outer =
      QRectF(option->rect)
          .adjusted(_theme.shadowBlur, _theme.shadowBlur, -_theme.shadowBlur, -_theme.shadowBlur);
  const qreal outline = 1;
  // The order matters: the outline's fill goes over the shadow and the opaque body over both. The
  // outer radius is one more than the body's, 7 against 6, which keeps the ring even round the
  // corners.
  paintSoftShadow(*painter, outer, _theme.bodyRadius + outline, _theme.shadowColor,
                  _theme.shadowBlur);
  painter->setPen(Qt::NoPen);
  painter->setBrush(_theme.outlineColor);
  painter->drawRoundedRect(outer, _theme.bodyRadius + outline, _theme.bodyRadius + outline);
  // The body covers the outline's fill but for its one-pixel ring.
  painter->setBrush(_theme.bodyColor);
  painter->drawRoundedRect(outer.adjusted(outline, outline, -outline, -outline), _theme.bodyRadius,
                           _theme.bodyRadius);
  painter->restore();
}

void VarnoMenuStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
  // Painting nothing here leaves the panel from drawPrimitive visible.
  if (element == CE_MenuEmptyArea) return;
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (element != CE_MenuItem || item == nullptr) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  const QRect rect = item->rect;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    painter->fillRect(QRect(rect.left() + kSeparatorLeft, rect.top() + kSeparatorTop,
                            rect.width() - kSeparatorLeft - kSeparatorRight, 1),
                      _theme.separatorColor);
    painter->restore();
    return;
  }
  const auto* menu = qobject_cast<const QMenu*>(widget);
  // The style option does not carry its QAction, so the action is looked up by position. Without a
  // QMenu it stays null and the entry is drawn as an ordinary one.
  const QAction* action = menu != nullptr ? menu->actionAt(rect.center()) : nullptr;
  const MenuItemState state{
      .disabled = !(item->state & State_Enabled),
      .destructive = false,
      .selected = bool(item->state & State_Selected),
      .menuFocused = widget != nullptr && QApplication::activePopupWidget() == widget};

  const QRect background = rect.adjusted(itemOuterPadding, 0, -itemOuterPadding, 0);
  painter->setPen(Qt::NoPen);
  painter->setBrush(_theme.itemBackground(state));
  painter->drawRoundedRect(QRectF(background), VarnoDesktopMenuTheme::itemRadius,
                           VarnoDesktopMenuTheme::itemRadius);

  const VarnoTextStyle style = _theme.textStyle(state);
  const QRect content = background.adjusted(itemPadding, itemPadding, -itemPadding, -itemPadding);
  QRect label = content.adjusted(labelPadding, 0, -labelPadding, 0);
  if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
    // right() is the last pixel inside a QRect, hence the + 1. In an entry 100 wide starting at 0,
    // the content spans 9 to 90, the chevron starts at 73 and the label ends at 65.
    const QRect chevron(content.right() + 1 - chevronSize,
                        content.top() + (content.height() - chevronSize) / 2, chevronSize,
                        chevronSize);
    painter->drawImage(
        chevron.topLeft(),
        assets::render(QStringLiteral("assets/svg/kit_chevron_right.svg"), chevron.size(),
                       painter->device()->devicePixelRatioF(), style.color));
    label.setRight(chevron.left() - chevronGap - labelPadding);
  }
  if (VarnoContextMenu::isLoading(action)) {
    const QRectF spinner(label.left(), label.top() + (label.height() - spinnerSize) / 2.0,
                         spinnerSize, spinnerSize);
    // The phase comes from the current time, so no animation state is kept and all spinners turn
    // in step.
    paintCircularProgress(*painter, spinner, QColor::fromRgba(kSpinnerGrey), kSpinnerStroke,
                          Clock::instance().now());
  } else {
    const QFont font = style.font();
    painter->setFont(font);
    painter->setPen(style.color);
    const QString text =
        QFontMetrics(font).elidedText(entryText(*item), Qt::ElideRight, label.width());
    painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  }
  painter->restore();
}

int VarnoMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_Menu_AllowActiveAndDisabled:
      return 1;  // a disabled entry can be the selected one, and then shows black
    case SH_Menu_FlashTriggeredItem:
    case SH_Menu_Scrollable:
      return 0;
    default:
      return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
}

VarnoContextMenu::VarnoContextMenu(VarnoDesktopMenuWidgetBuilder builder, QWidget* parent)
    : QMenu(parent), _builder(builder), _style(new VarnoMenuStyle(builder)) {
  // setStyle does not take ownership, so the parent link is what frees the style with the menu.
  _style->setParent(this);
  setStyle(_style);
  // The style paints its own shadow, so the window system must add neither a frame nor a second
  // shadow. The translucent background lets what lies behind show through around the body.
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setFont(varnoFont(VarnoMenuStyle::fontSize));
  // Loading starts at the first opening, not when the entry is added. Reopening a menu whose
  // entries are still loading starts the frames again after the hide stopped them.
  connect(this, &QMenu::aboutToShow, this, &VarnoContextMenu::startLoading);
  connect(this, &QMenu::aboutToHide, this, [this] { _spinnerFrames.stop(); });
}

VarnoContextMenu::~VarnoContextMenu() { _spinnerFrames.stop(); }

VarnoContextMenu* VarnoContextMenu::addVarnoMenu(const QString& title) {
  // The parent given here owns the submenu; addMenu alone would not take ownership.
  auto* submenu = new VarnoContextMenu(_builder, this);
  submenu->setTitle(title);
  addMenu(submenu);
  return submenu;
}

QAction* VarnoContextMenu::addDeferred(Loader loader) {
  auto* placeholder = new QAction(this);
  placeholder->setEnabled(false);
  placeholder->setProperty(kLoadingProperty, true);
  addAction(placeholder);
  _deferred.append({placeholder, std::move(loader)});
  // An open menu has already sent aboutToShow, so the loader must be started here.
  if (isVisible()) startLoading();
  return placeholder;
}

bool VarnoContextMenu::isLoading(const QAction* action) {
  return action != nullptr && action->property(kLoadingProperty).toBool();
}

bool VarnoContextMenu::isFocusedMenu() const { return QApplication::activePopupWidget() == this; }

void VarnoContextMenu::startLoading() {
  // Taking the whole list first means each loader starts at most once, and an addDeferred call
  // made during the loop adds to the new list, not to the one being walked.
  const auto pending = std::exchange(_deferred, {});
  for (const auto& [placeholder, loader] : pending) {
    // An entry deleted before the menu opened is skipped, and its loader never runs.
    if (placeholder != nullptr) startDetached(load(placeholder, loader));
  }
  const bool loading = std::any_of(actions().cbegin(), actions().cend(),
                                   [](const QAction* action) { return isLoading(action); });
  // The entries themselves are asked, since some may still load from an earlier opening when
  // nothing was pending now. One timer serves them all.
  if (loading && !_spinnerFrames.isActive()) {
    _spinnerFrames.start(
        ClockAnimation::frameInterval, [this] { update(); }, true);
  }
}

// The parameters are taken by value so that they live in the coroutine while it waits. Menu and
// placeholder may both be deleted meanwhile, so they are tested again before use.
QCoro::Task<> VarnoContextMenu::load(QPointer<QAction> placeholder, Loader loader) {
  QPointer<VarnoContextMenu> self(this);
  QList<QAction*> loaded;
  try {
    loaded = co_await loader();
  } catch (...) {
    // A failed load takes its placeholder away, so no entry is left spinning, and the error goes
    // on to the caller.
    if (self != nullptr && placeholder != nullptr) {
      removeAction(placeholder);
      placeholder->deleteLater();
    }
    throw;
  }
  if (self == nullptr || placeholder == nullptr) {
    // With nowhere to insert them, actions without a parent would leak; those with one are left to
    // their owner.
    for (QAction* action : loaded) {
      if (action->parent() == nullptr) delete action;
    }
    co_return;
  }
  for (QAction* action : loaded) {
    // The menu adopts only actions nobody owns, so a loader can keep its own by giving them a
    // parent.
    if (action->parent() == nullptr) action->setParent(this);
  }
  // The placeholder marks the position, so it must go after the insertion: A, P, B with X, Y
  // loaded becomes A, X, Y, P, B and then A, X, Y, B. An empty result just removes the entry.
  insertActions(placeholder, loaded);
  removeAction(placeholder);
  placeholder->deleteLater();
  const bool loading = std::any_of(actions().cbegin(), actions().cend(),
                                   [](const QAction* action) { return isLoading(action); });
  // The placeholder has already left the actions, so only other loading entries keep the timer
  // running.
  if (!loading) _spinnerFrames.stop();
  // The loaded entries may need another size than the spinner did, and an open menu must be fitted
  // again.
  if (isVisible()) adjustSize();
}
