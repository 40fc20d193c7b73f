/*
 * Builds the column of page entries, paints them and decides what a tap on one leads to. A tap
 * never changes the look directly: it goes to HomePageNotifier, and the listener on that notifier
 * restyles the entries through showActive. The entries start without an icon or style, so they
 * depend on that listener for their look. Entries and pages are matched by row, which works
 * because both come from leftBarPages in the same order.
 */
#include "screen/left_bar.h"

#include <QPainter>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/utils/assets.h"
#include "provider/home_page.h"
#include "provider/login_dialog.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"

LeftBarTabItem::LeftBarTabItem(const QString& icon, const QString& name, VarnoTextStyle nameStyle,
                               std::optional<QColor> background, std::function<void()> onTap,
                               QWidget* parent)
    : TappableWidget(parent),
      _icon(icon),
      _name(name),
      _nameStyle(std::move(nameStyle)),
      _background(background),
      _onTap(std::move(onTap)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(itemHeight);
}

void LeftBarTabItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (_background) painter.fillRect(rect(), *_background);
  const int textHeight = _name.isEmpty() ? 0 : 20;
  // Centres icon and name as one block. With a name in a height of 64, (64 - 24 - 20) / 2 = 10, so
  // the icon takes 10 to 34 and the name 34 to 54; without a name the icon starts at 20.
  const int top = (height() - iconSize - textHeight) / 2;
  painter.drawImage(QRect((width() - iconSize) / 2, top, iconSize, iconSize),
                    assets::render(_icon, QSize(iconSize, iconSize), devicePixelRatioF()));
  if (!_name.isEmpty()) {
    painter.setFont(_nameStyle.font());
    painter.setPen(_nameStyle.color);
    painter.drawText(QRect(0, top + iconSize, width(), textHeight), Qt::AlignCenter, _name);
  }
}

void LeftBarTabItem::setLook(const QString& icon, VarnoTextStyle nameStyle,
                             std::optional<QColor> background) {
  _icon = icon;
  _nameStyle = std::move(nameStyle);
  _background = background;
  // Without this the entry would keep its old pixels until something else repainted it.
  update();
}

void LeftBarTabItem::onTap() {
  // Calling an empty std::function would throw, so an entry without an action ignores the tap.
  if (_onTap) _onTap();
}

namespace {

// The left bar's pages: every page but "user", with its index.
std::vector<std::pair<int, HomePageEntry>> leftBarPages() {
  std::vector<std::pair<int, HomePageEntry>> listed;
  const auto& pages = homePagePages();
  for (std::size_t index = 0; index < pages.size(); ++index) {
    // Keeps the position in homePagePages(), not the row in the bar: with "user" at 2, the page at
    // 3 would stand in row 2 and still carry index 3.
    if (pages[index].key != QLatin1String("user")) listed.emplace_back(int(index), pages[index]);
  }
  return listed;
}

}  // namespace

HomeLeftBar::HomeLeftBar(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  setFixedWidth(barWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (const auto& [index, page] : leftBarPages()) {
    auto* item = new LeftBarTabItem({}, page.name, {}, std::nullopt,
                                    [this, index = index] { tapped(index); });
    column->addWidget(item);
    _items << item;
  }
  column->addStretch(1);
  // Registered after the loop because showActive reads _items for each listed page.
  _pages = container.read<HomePageNotifier>().listen(
      [this](const HomePageState& state) { showActive(state.activePage); }, true);
}

// When the active page is "user", no row matches and all entries look inactive.
void HomeLeftBar::showActive(int activePage) {
  const auto pages = leftBarPages();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto& [index, page] = pages[i];
    const bool active = index == activePage;
    const QString icon = QStringLiteral("assets/svg/left_bar_") + page.key +
                         (active ? QStringLiteral("_active.svg") : QStringLiteral("_inactive.svg"));
    VarnoTextStyle style = active ? VarnoTextStyle{QColor::fromRgba(VarnoColors::accent), 14, true}
                                  : VarnoTextStyle{QColor::fromRgba(VarnoColors::textGrey), 14};
    _items[int(i)]->setLook(icon, std::move(style),
                            active ? std::optional<QColor>(Qt::white) : std::nullopt);
  }
}

void HomeLeftBar::tapped(int index) {
  auto& pages = _container.read<HomePageNotifier>();
  // Comes before the login check, so a tap on the active entry opens no dialog for a logged-out
  // user either.
  if (index == pages.state().activePage) return;
  if (!_container.read<UserDataNotifier>().state().isLoggedIn()) {
    login_dialog::show();
    return;
  }
  startDetached(pages.switchActivePage(HomePageSelector(qint64(index))));
}
