#pragma once

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QVariant>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include "fake_clock.h"

using namespace std::chrono_literals;

namespace kit_test {

// A window content installed as the overlay host, on a clock the test advances by hand.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void advance(std::chrono::milliseconds step) { clock.advance(step); }
  // Runs posted events (queued calls, deferred deletes).
  static void settle();

  test_support::FakeClock clock;  // first: every widget below uses it
  std::unique_ptr<QWidget> host;
};

// Keeps the result of a task once it completes.
template <typename T>
struct Outcome {
  std::optional<T> value;
  bool done() const { return value.has_value(); }
};

QCoro::Task<> collect(QCoro::Task<QVariant> task, std::shared_ptr<Outcome<QVariant>> outcome);
QCoro::Task<> collect(QCoro::Task<> task, std::shared_ptr<Outcome<bool>> outcome);

// Starts awaiting a task; the outcome fills in when it completes.
std::shared_ptr<Outcome<QVariant>> watch(QCoro::Task<QVariant> task);
std::shared_ptr<Outcome<bool>> watchDone(QCoro::Task<> task);

// The widget drawn over opaque white, at a device pixel ratio.
QImage renderOnWhite(QWidget* widget, qreal devicePixelRatio = 1.0);
// The colour at a point of the image in logical coordinates.
QColor pixelAt(const QImage& image, QPointF logical);
// Largest channel difference of two colours (alpha included).
int colorDistance(const QColor& a, const QColor& b);
// `color` drawn over opaque white.
QColor overWhite(const QColor& color);

// Sends the pointer into or out of a widget.
void hover(QWidget* widget, bool inside);

// Moves the real pointer to `point` of the top-level `window`, as the windowing system does:
// the widgets under it get their enter, leave and move events.
void movePointer(QWidget* window, QPoint point);
// A left-button click at `point` of the top-level `window`.
void clickAt(QWidget* window, QPoint point);
// The point of `widget` (its centre by default) in its window's coordinates.
QPoint inWindow(const QWidget* widget, std::optional<QPoint> point = std::nullopt);

// Compares a picture with the committed reference `fileName` in the reference folder: every
// pixel of the `exact` areas must match within a small tolerance, and at most a small share of
// the others may differ (glyph hinting differs between font builds). With
// VEYRA_UPDATE_REFERENCE=1 it writes the reference instead and skips the test.
void expectMatchesReference(const QImage& picture, const QString& fileName,
                            const QList<QRect>& exact);

}  // namespace kit_test
