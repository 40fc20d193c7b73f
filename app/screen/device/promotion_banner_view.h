#pragma once

#include <QCoro/QCoroTask>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "provider/promotion_banners.h"

class NetworkImage;
class ProviderContainer;

// The promotion strip above the phone tiles, 60 high with rounded corners: one banner's
// picture, or a looping carousel of several that advances every 5 s and shows page dots. A tap
// follows the shown banner's route.
class PromotionBannerView : public QWidget {
  Q_OBJECT

 public:
  PromotionBannerView(ProviderContainer& container, QWidget* parent = nullptr);

  void setBanners(std::vector<PromotionBanner> banners);
  const std::vector<PromotionBanner>& banners() const { return _banners; }
  int currentIndex() const { return _index; }
  // Moves the carousel one page on (looping).
  void advance();

  static constexpr int stripHeight = 60;
  static constexpr int interval = 5000;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ProviderContainer& _container;
  std::vector<PromotionBanner> _banners;
  int _index = 0;
  NetworkImage* _image;
  QTimer _timer;
};

namespace device_banner {
// Follows a banner's route: "BuyCloudPhonePageV3" the purchase page, "RenewalPage" the renewal
// page, any other text that parses as a URI the external browser; the empty route does nothing.
QCoro::Task<void> followRoute(ProviderContainer* container, QString route);
}  // namespace device_banner
