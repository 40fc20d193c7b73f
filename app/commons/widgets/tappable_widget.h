#pragma once

#include <QWidget>

// A widget that answers a tap: a left-button press and release both inside it. It takes the
// press, so nothing under it reacts. A tap runs onTap, which by default emits tapped.
class TappableWidget : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

 signals:
  void tapped();

 protected:
  virtual void onTap() { emit tapped(); }

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A tappable widget that knows whether the pointer is over it and redraws when that changes.
class HoverTappableWidget : public TappableWidget {
  Q_OBJECT

 public:
  using TappableWidget::TappableWidget;

  bool isHovered() const { return _hovered; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool _hovered = false;
};
