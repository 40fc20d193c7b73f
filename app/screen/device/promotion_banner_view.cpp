/*
 * Shows one promotion picture at a time and lets a timer step through the list when there is more
 * than one. setBanners replaces the list and resets the index, advance moves it, and painting and
 * clicks read the same index. A left click passes the current banner's route to followRoute, which
 * switches to a page of the app or opens an outside address.
 */
#include "screen/device/promotion_banner_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include "commons/detached_task.h"
#include "commons/methods.h"
#include "commons/widgets/network_image.h"
#include "commons/widgets/varno_style.h"
#include "provider/device_purchase_pages.h"
#include "provider/home_page.h"
#include "provider/provider_container.h"

PromotionBannerView::PromotionBannerView(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container), _image(new NetworkImage(QString(), QSize(), this)) {
  setObjectName(QStringLiteral("PromotionBannerView"));
  setFixedHeight(stripHeight);
  // The picture covers the whole strip, so it must let mouse events through for mouseReleaseEvent
  // to receive them.
  _image->setAttribute(Qt::WA_TransparentForMouseEvents);
  _timer.setInterval(interval);
  connect(&_timer, &QTimer::timeout, this, &PromotionBannerView::advance);
}

void PromotionBannerView::setBanners(std::vector<PromotionBanner> banners) {
  // Setting an equal list again keeps the current page and the running timer, so a refresh does
  // not jump back to the first banner.
  if (banners == _banners) return;
  _banners = std::move(banners);
  _index = 0;
  _image->setUrl(_banners.empty() ? QString() : _banners.front().imageUrl);
  if (_banners.size() > 1) {
    // Starting a running timer restarts it, which gives the first banner of a new list its full 5
    // s.
    _timer.start();
  } else {
    _timer.stop();
  }
  update();
}

void PromotionBannerView::advance() {
  if (_banners.size() < 2) return;
  // With three banners the index runs 0, 1, 2, 0; the guard above also keeps the modulus from
  // being zero.
  _index = (_index + 1) % int(_banners.size());
  _image->setUrl(_banners[std::size_t(_index)].imageUrl);
  update();
}

void PromotionBannerView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _image->setGeometry(rect());
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(rect()), 6, 6);
  // The mask follows the size, so it is rebuilt on every resize; it clips the child picture too,
  // and the cut corners receive no clicks.
  setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

void PromotionBannerView::paintEvent(QPaintEvent*) {
  if (_banners.size() < 2) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int count = int(_banners.size());
  const int dot = 6;
  const int gap = 6;
  // Three dots take 3 × 6 + 2 × 6 = 30, so on a strip 600 wide x starts at 285, then 297 and 309.
  int x = (width() - (count * dot + (count - 1) * gap)) / 2;
  for (int i = 0; i < count; ++i, x += dot + gap) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(i == _index ? QColor(Qt::white) : QColor(255, 255, 255, 110));
    painter.drawEllipse(QRect(x, height() - dot - 6, dot, dot));
  }
}

void PromotionBannerView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || _banners.empty()) return;
  // Qt sends the release to the widget that was pressed even if the pointer has left it; releasing
  // outside cancels the click.
  if (!rect().contains(event->position().toPoint())) return;
  startDetached(device_banner::followRoute(&_container, _banners[std::size_t(_index)].routeStr));
}

namespace device_banner {

// The route is taken by value because the coroutine may still be waiting when setBanners replaces
// the list.
QCoro::Task<void> followRoute(ProviderContainer* container, QString route) {
  if (route.isEmpty()) co_return;
  std::optional<QString> purchasePage;
  if (route == QStringLiteral("BuyCloudPhonePageV3")) purchasePage = QStringLiteral("purchase");
  if (route == QStringLiteral("RenewalPage")) purchasePage = QStringLiteral("renew");
  if (purchasePage) {
    // Not awaited: the home page switch and the choice of the purchase sub-page below proceed side
    // by side.
    startDetached(container->read<HomePageNotifier>().switchActivePage(
        HomePageSelector(QStringLiteral("purchase"))));
    auto switching =
        container->read<DevicePurchasePages>().switchActivePage(PurchasePage(*purchasePage));
    co_await std::move(switching);
    co_return;
  }
  const QUrl uri(route, QUrl::StrictMode);
  if (!uri.isValid()) co_return;
  try {
    auto opening = methods::launchOuterUrl(route);
    co_await std::move(opening);
  } catch (const std::exception&) {
    // An address the system cannot open: the banner does nothing.
  }
}

}  // namespace device_banner
