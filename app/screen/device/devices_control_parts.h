#pragma once

#include <QString>
#include <functional>

#include "commons/widgets/tappable_widget.h"

// The select-all control of the panel's toolbar: a three-state box followed by its text.
class SelectAllBox : public TappableWidget {
  Q_OBJECT

 public:
  explicit SelectAllBox(QWidget* parent = nullptr);
  Qt::CheckState state() const { return _state; }
  void setState(Qt::CheckState state);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::CheckState _state = Qt::Unchecked;
};

// One arrow of the column that widens (right) or narrows (left) the device list: a 12×32 box
// with rounded corners.
class WidthArrow : public TappableWidget {
  Q_OBJECT

 public:
  WidthArrow(bool pointsRight, QWidget* parent = nullptr);
  bool pointsRight() const { return _right; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _right;
};
