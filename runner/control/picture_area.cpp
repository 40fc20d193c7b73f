#include "control/picture_area.h"

#include <QPainter>

#include "control/frame_store.h"

PictureArea::PictureArea(const FrameStore& frame, QWidget* parent)
    : QWidget(parent), _frame(frame) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}

void PictureArea::SetRotated(bool rotated) {
  if (_rotated == rotated) return;
  _rotated = rotated;
  update();
}

void PictureArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().button());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const int width = this->width();
  const int height = this->height();
  _frame.Use([&](const QImage& frame) {
    if (_rotated && frame.width() <= frame.height()) {
      // Local (u, v) lands on (v, height - u): the frame's top row becomes the left column.
      painter.translate(0, height);
      painter.rotate(-90);
      painter.drawImage(QRect(0, 0, height, width), frame);
    } else {
      painter.drawImage(QRect(0, 0, width, height), frame);
    }
  });
}
