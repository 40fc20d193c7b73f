#pragma once

#include <QWidget>

// A horizontal line of the full available width, 1 pixel high, in 0xFFEDEDED.
class Line : public QWidget {
  Q_OBJECT

 public:
  explicit Line(int thickness = 1, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
