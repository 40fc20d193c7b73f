#pragma once

#include <QWidget>

// A widget that answers a tap: a left-button press and release both inside it. It takes the
// press, so nothing under it reacts.
class TappableWidget : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  virtual void onTap() = 0;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};
