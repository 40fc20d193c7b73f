#pragma once

#include <QWidget>

class FrameStore;

// The control window's picture area: the stored frame stretched over the whole area. While the
// view is turned, a portrait frame is shown a quarter turn anticlockwise, filling the area.
// Mouse input passes through to the window, whose coordinates it shares; it takes the keyboard
// focus so that keys reach the phone, and it is an input-method client, so composed text
// (pinyin and the like) is committed here and the candidate window opens over the picture.
class PictureArea : public QWidget {
 public:
  PictureArea(const FrameStore& frame, QWidget* parent);

  void SetRotated(bool rotated);
  bool rotated() const { return _rotated; }

  // What the input method asks of its client: enabled, and a caret at the picture's top-left
  // corner, so the candidate window opens over the picture.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The committed text reaches the phone through the main thread's message hook, as typed
  // characters do; here it is only accepted.
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  const FrameStore& _frame;
  bool _rotated = false;
};
