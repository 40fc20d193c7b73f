#pragma once

#include <QWidget>
#include <functional>

class QPainter;

#include "commons/widgets/tappable_widget.h"

// A square check box with a label; a tap on the box or the label flips its own value and then
// reports the new value. The initial value is read once, at creation.
class VarnoCheckbox : public TappableWidget {
  Q_OBJECT

 public:
  VarnoCheckbox(bool initialValue, std::function<void(bool)> onChanged, QWidget* label,
                QWidget* parent = nullptr);

  bool value() const { return _value; }
  // The box, in widget coordinates.
  QRect boxRect() const;
  // Draws a box of boxSize in `box`, ticked or not (also for check boxes drawn by tables).
  static void paintBox(QPainter& painter, const QRectF& box, bool value);

  static constexpr int boxSize = 18;
  static constexpr int markSize = 17;
  static constexpr int gap = 4;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void onTap() override;

 private:
  bool _value;
  std::function<void(bool)> _onChanged;
};
