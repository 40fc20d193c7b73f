#pragma once

#include <QWidget>

// The content of the progress dialog: a ring of radius 100 filled to a fraction, with the
// fraction in per cent and two decimals in its centre ("45.67%").
class VarnoProgressRing : public QWidget {
  Q_OBJECT

 public:
  // Values outside 0 … 1 (and NaN) are shown as the nearest end of the range.
  explicit VarnoProgressRing(double value, QWidget* parent = nullptr);

  double value() const { return _value; }
  QString label() const;

  static constexpr int radius = 100;
  static constexpr int lineWidth = 6;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _value;
};
