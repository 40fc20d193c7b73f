#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <chrono>

#include "commons/utils/clock_timer.h"

class QPainter;

// An indeterminate circular progress indicator: an arc that turns and grows and shrinks, in
// `color` with a stroke of `strokeWidth`, drawn in `box` at `elapsed` on the clock.
void paintCircularProgress(QPainter& painter, const QRectF& box, const QColor& color,
                           qreal strokeWidth, std::chrono::milliseconds elapsed);

// The indicator as a widget, animated on the process's clock while it is shown.
class VarnoCircularProgress : public QWidget {
  Q_OBJECT

 public:
  VarnoCircularProgress(int size, QColor color, qreal strokeWidth, QWidget* parent = nullptr);

  QColor color() const { return _color; }

  static constexpr std::chrono::milliseconds turnDuration{1400};

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QColor _color;
  qreal _strokeWidth;
  std::chrono::milliseconds _start{0};
  ClockTimer _frames;  // runs only while shown
};
