/*
 * Draws an arc that turns and breathes as a pure function of elapsed time, so the free function
 * holds no state and the widget only supplies its age on the clock. Showing the widget starts a
 * frame timer that asks for repaints, and hiding it stops them. The start time is taken at
 * construction, so an indicator shown again continues at the phase the clock has reached.
 */
#include "commons/widgets/varno_circular_progress.h"

#include <QPainter>
#include <cmath>
#include <numbers>

#include "commons/utils/clock_animation.h"

void paintCircularProgress(QPainter& painter, const QRectF& box, const QColor& color,
                           qreal strokeWidth, std::chrono::milliseconds elapsed) {
  const double turn = double(elapsed.count() % VarnoCircularProgress::turnDuration.count()) /
                      double(VarnoCircularProgress::turnDuration.count());
  // The arc sweeps between 30° and 270° while its start turns once per turn duration.
  const double sweep = 150 + 120 * std::sin(2 * std::numbers::pi * turn);
  // Qt counts angles counter-clockwise from three o'clock, so 90 is the top and subtracting moves
  // clockwise. At 350 ms of 1400, turn is 0.25, the start is 0° and the sweep 270°.
  const double start = 90 - 360 * turn;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(color, strokeWidth, Qt::SolidLine, Qt::FlatCap));
  // The pen is centred on the arc, so half of it would fall outside the box without this inset.
  const qreal inset = strokeWidth / 2;
  // drawArc takes sixteenths of a degree, and a negative span runs clockwise.
  painter.drawArc(box.adjusted(inset, inset, -inset, -inset), qRound(start * 16),
                  -qRound(sweep * 16));
  painter.restore();
}

VarnoCircularProgress::VarnoCircularProgress(int size, QColor color, qreal strokeWidth,
                                             QWidget* parent)
    : QWidget(parent),
      _color(std::move(color)),
      _strokeWidth(strokeWidth),
      _start(Clock::instance().now()) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VarnoCircularProgress::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintCircularProgress(painter, QRectF(rect()), _color, _strokeWidth,
                        Clock::instance().now() - _start);
}

void VarnoCircularProgress::showEvent(QShowEvent*) {
  _frames.start(
      ClockAnimation::frameInterval, [this] { update(); }, true);
}

void VarnoCircularProgress::hideEvent(QHideEvent*) { _frames.stop(); }
