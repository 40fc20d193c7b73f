#pragma once

#include <QWidget>

class FrameStore;

// The control window's picture area: the stored frame stretched over the whole area. While the
// view is turned, a portrait frame is shown a quarter turn anticlockwise, filling the area.
// Mouse input passes through to the window, whose coordinates it shares; it takes the keyboard
// focus so that keys reach the phone.
class PictureArea : public QWidget {
 public:
  PictureArea(const FrameStore& frame, QWidget* parent);

  void SetRotated(bool rotated);
  bool rotated() const { return _rotated; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const FrameStore& _frame;
  bool _rotated = false;
};
