#pragma once

#include <QString>
#include <functional>

#include "commons/widgets/tappable_widget.h"
#include "commons/widgets/varno_style.h"

// A button filled with a left-to-right gradient from the accent violet to a light violet, with
// a light grey shadow and rounded corners, its text centred. Always enabled.
class LinearGradientButton : public TappableWidget {
  Q_OBJECT

 public:
  LinearGradientButton(const QString& text, VarnoTextStyle textStyle, int width, int height,
                       qreal radius, std::function<void()> onTap, QWidget* parent = nullptr);

  QString text() const { return _text; }

  static constexpr QRgb gradientStart = 0xFF5F2FF9;
  static constexpr QRgb gradientEnd = 0xFFAD59FF;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  VarnoTextStyle _style;
  qreal _radius;
};
