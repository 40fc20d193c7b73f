/*
 * Draws a white-tinted asset turned by an angle that follows from the time since construction, not
 * from counted frames. The timer running between showEvent() and hideEvent() only asks for
 * repaints, so a late frame never slows the turning.
 */
#include "commons/widgets/varno_rotating_svg.h"

#include <QPainter>
#include <numbers>

#include "commons/utils/assets.h"
#include "commons/utils/clock_animation.h"

VarnoRotatingSvg::VarnoRotatingSvg(const QString& assetName, int width, int height, QWidget* parent)
    : QWidget(parent), _assetName(assetName), _start(Clock::instance().now()) {
  setFixedSize(width, height);
  setAttribute(Qt::WA_TranslucentBackground);
}

double VarnoRotatingSvg::angle() const {
  // The remainder keeps the angle below a full turn: 1250 ms leave 250, which gives π/2.
  const auto elapsed = (Clock::instance().now() - _start) % turnDuration;
  return 2 * std::numbers::pi * double(elapsed.count()) / double(turnDuration.count());
}

void VarnoRotatingSvg::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  // Rendered on the first paint and again when the pixel ratio changes; the widget's size is fixed
  // and needs no check.
  if (_image.isNull() || _imageRatio != ratio) {
    _image = assets::render(_assetName, size(), ratio, QColor(Qt::white));
    _imageRatio = ratio;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Moves the origin to the centre for the rotation and back again, so that the image turns in
  // place.
  painter.translate(width() / 2.0, height() / 2.0);
  painter.rotate(angle() * 180.0 / std::numbers::pi);
  painter.translate(-width() / 2.0, -height() / 2.0);
  painter.drawImage(QPointF(0, 0), _image);
}

void VarnoRotatingSvg::showEvent(QShowEvent*) {
  _frames.start(
      ClockAnimation::frameInterval, [this] { update(); }, true);
}

void VarnoRotatingSvg::hideEvent(QHideEvent*) { _frames.stop(); }
