#pragma once

#include <QWidget>

// A round check mark with a label. It does not react to taps: the caller owns the value, wraps
// the control in its own tappable area and sets the new value.
class VarnoCircleCheckbox : public QWidget {
  Q_OBJECT

 public:
  VarnoCircleCheckbox(bool value, QWidget* label, QWidget* parent = nullptr);

  bool value() const { return _value; }
  void setValue(bool value);
  // The circle, in widget coordinates.
  QRect circleRect() const;

  static constexpr int circleSize = 14;
  static constexpr qreal discInset = 1.4;
  static constexpr int gap = 4;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _value;
};
