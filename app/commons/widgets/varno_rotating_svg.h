#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <chrono>

#include "commons/utils/clock_timer.h"

// An SVG asset, tinted white, turning about its centre once per second for as long as it is
// shown (the spinner of the loading overlay).
class VarnoRotatingSvg : public QWidget {
  Q_OBJECT

 public:
  VarnoRotatingSvg(const QString& assetName, int width, int height, QWidget* parent = nullptr);

  // The current turn in radians, 0 to 2π.
  double angle() const;

  static constexpr std::chrono::milliseconds turnDuration{1000};

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QString _assetName;
  QImage _image;
  qreal _imageRatio = 0;
  std::chrono::milliseconds _start{0};
  ClockTimer _frames;  // runs only while shown
};
