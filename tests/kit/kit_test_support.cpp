#include "kit_test_support.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>

#include "commons/utils/overlay/overlay_host.h"
#include "offscreen_app.h"

namespace kit_test {

void KitTest::SetUp() {
  test_support::offscreenApplication();
  host = std::make_unique<QWidget>();
  host->resize(800, 600);
  host->show();
  OverlayHost::instance().install(host.get());
}

void KitTest::TearDown() {
  host.reset();
  settle();
}

void KitTest::settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QCoro::Task<> collect(QCoro::Task<QVariant> task, std::shared_ptr<Outcome<QVariant>> outcome) {
  outcome->value = co_await std::move(task);
}

QCoro::Task<> collect(QCoro::Task<> task, std::shared_ptr<Outcome<bool>> outcome) {
  co_await std::move(task);
  outcome->value = true;
}

std::shared_ptr<Outcome<QVariant>> watch(QCoro::Task<QVariant> task) {
  auto outcome = std::make_shared<Outcome<QVariant>>();
  collect(std::move(task), outcome);
  return outcome;
}

std::shared_ptr<Outcome<bool>> watchDone(QCoro::Task<> task) {
  auto outcome = std::make_shared<Outcome<bool>>();
  collect(std::move(task), outcome);
  return outcome;
}

QImage renderOnWhite(QWidget* widget, qreal devicePixelRatio) {
  const QSize pixels = (QSizeF(widget->size()) * devicePixelRatio).toSize();
  QImage image(pixels, QImage::Format_ARGB32);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::white);
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

QColor pixelAt(const QImage& image, QPointF logical) {
  const QPoint at = (logical * image.devicePixelRatio()).toPoint();
  return image.pixelColor(at);
}

int colorDistance(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                   std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
}

QColor overWhite(const QColor& color) {
  const double alpha = color.alphaF();
  const auto mix = [alpha](int channel) {
    return int(std::lround(channel * alpha + 255 * (1 - alpha)));
  };
  return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

void hover(QWidget* widget, bool inside) {
  if (inside) {
    const QPointF centre = QRectF(widget->rect()).center();
    QEnterEvent enter(centre, widget->mapTo(widget->window(), centre), widget->mapToGlobal(centre));
    QApplication::sendEvent(widget, &enter);
  } else {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
  }
}

}  // namespace kit_test
