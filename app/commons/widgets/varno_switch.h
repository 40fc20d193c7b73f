#pragma once

#include <QWidget>
#include <functional>

#include "commons/widgets/tappable_widget.h"

// An on/off switch with a label. A tap reports the opposite of the current value; the switch
// changes only when its caller sets the new value.
class VarnoSwitch : public TappableWidget {
  Q_OBJECT

 public:
  VarnoSwitch(bool value, std::function<void(bool)> onChanged, QWidget* label,
              QWidget* parent = nullptr);

  bool value() const { return _value; }
  void setValue(bool value);
  bool isHovered() const { return _hovered; }
  // The track, in widget coordinates.
  QRect trackRect() const;

  static constexpr int trackWidth = 32;
  static constexpr int trackHeight = 16;
  static constexpr int thumbSize = 14;
  static constexpr int paddingX = 8;
  static constexpr int paddingY = 6;
  static constexpr int gap = 4;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void onTap() override;

 private:
  bool _value;
  std::function<void(bool)> _onChanged;
  bool _hovered = false;
};
