/*
 * Sets up and tears down the host window for the kit's tests and supplies their helpers. Tasks are
 * followed through a shared outcome that a small coroutine fills in. Pointer helpers turn widget
 * points into window events, while the image helpers render, sample and compare pixels. The
 * reference check builds on the colour distance and reports through gtest macros.
 */
#include "kit_test_support.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QPainter>
#include <QTest>

#include "commons/utils/overlay/overlay_host.h"
#include "offscreen_app.h"

namespace kit_test {

// The application must exist before a widget is made, and the host must have its size before
// overlays are installed on it.
void KitTest::SetUp() {
  test_support::offscreenApplication();
  host = std::make_unique<QWidget>();
  host->resize(800, 600);
  host->show();
  OverlayHost::instance().install(host.get());
}

void KitTest::TearDown() {
  // Destroying the host first lets the settling that follows also run deletes its children posted
  // on the way out.
  host.reset();
  settle();
}

void KitTest::settle() {
  QCoreApplication::sendPostedEvents();
  // Deferred deletes need their own call: without a running event loop, the plain one above leaves
  // them queued.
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
  // The returned task is dropped on purpose. A QCoro task starts at once and carries on without
  // its handle, and the coroutine holds its own share of the outcome.
  collect(std::move(task), outcome);
  return outcome;
}

std::shared_ptr<Outcome<bool>> watchDone(QCoro::Task<> task) {
  auto outcome = std::make_shared<Outcome<bool>>();
  collect(std::move(task), outcome);
  return outcome;
}

QImage renderOnWhite(QWidget* widget, qreal devicePixelRatio) {
  // Rounds to whole pixels: 100x50 at ratio 1.25 gives 125x63.
  const QSize pixels = (QSizeF(widget->size()) * devicePixelRatio).toSize();
  QImage image(pixels, QImage::Format_ARGB32);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::white);
  // Leaving out the window background flag keeps the white fill visible wherever the widget paints
  // nothing.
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
    // Source-over on white: black at alpha 0.2 gives 255 * 0.8 = 204 in each channel.
    return int(std::lround(channel * alpha + 255 * (1 - alpha)));
  };
  return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

void hover(QWidget* widget, bool inside) {
  if (inside) {
    const QPointF centre = QRectF(widget->rect()).center();
    // An enter event carries the same centre in widget, window and screen coordinates.
    QEnterEvent enter(centre, widget->mapTo(widget->window(), centre), widget->mapToGlobal(centre));
    QApplication::sendEvent(widget, &enter);
  } else {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
  }
}

void movePointer(QWidget* window, QPoint point) {
  // Goes through the native window, so the top-level widget must have been shown already.
  QTest::mouseMove(window->windowHandle(), point);
  QCoreApplication::processEvents();
}

void clickAt(QWidget* window, QPoint point) {
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
  QCoreApplication::processEvents();
}

QPoint inWindow(const QWidget* widget, std::optional<QPoint> point) {
  return widget->mapTo(widget->window(), point.value_or(widget->rect().center()));
}

namespace {

// Per channel, a difference up to this counts as equal (anti-aliasing and rounding).
constexpr int kChannelTolerance = 8;
// Share of pixels that may differ beyond that: glyph hinting differs between font builds.
constexpr double kAllowedDifferentShare = 0.02;

}  // namespace

// The assertions and the skip return from this function only; a caller carries on after them.
void expectMatchesReference(const QImage& picture, const QString& fileName,
                            const QList<QRect>& exact) {
  const QString reference = QStringLiteral(KIT_REFERENCE_DIR "/") + fileName;
  // RGB32 drops alpha, so only red, green and blue can differ below.
  const QImage actual = picture.convertToFormat(QImage::Format_RGB32);
  // Being set is enough, whatever the value.
  if (qEnvironmentVariableIsSet("VEYRA_UPDATE_REFERENCE")) {
    QDir().mkpath(QStringLiteral(KIT_REFERENCE_DIR));
    ASSERT_TRUE(actual.save(reference));
    GTEST_SKIP() << "wrote " << reference.toStdString();
  }
  const QImage stored(reference);
  ASSERT_FALSE(stored.isNull()) << "missing " << reference.toStdString()
                                << " (VEYRA_UPDATE_REFERENCE=1 writes it)";
  const QImage expected = stored.convertToFormat(QImage::Format_RGB32);
  // Both pictures are read at the same coordinates, so their sizes must agree first.
  ASSERT_EQ(actual.size(), expected.size());
  const auto differs = [&](int x, int y) {
    return colorDistance(actual.pixelColor(x, y), expected.pixelColor(x, y)) > kChannelTolerance;
  };
  const QString saved =
      QDir::temp().filePath(QFileInfo(fileName).completeBaseName() + QStringLiteral(".actual.png"));
  bool failed = false;
  // Areas are in image pixels, not logical points.
  for (const QRect& area : exact) {
    int wrong = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) wrong += differs(x, y) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << "in the area at " << area.x() << "," << area.y() << " " << area.width()
                        << "x" << area.height();
    failed = failed || wrong != 0;
  }
  long different = 0;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) different += differs(x, y) ? 1 : 0;
  }
  // Counts the whole picture, exact areas included: at 680x360, up to 4896 of 244800 pixels may
  // differ.
  const double share = double(different) / double(actual.width() * actual.height());
  if (share > kAllowedDifferentShare || failed) actual.save(saved);
  EXPECT_LE(share, kAllowedDifferentShare)
      << different << " pixels differ; this run's picture: " << saved.toStdString();
}

}  // namespace kit_test
