#pragma once

#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "commons/widgets/tappable_widget.h"

// The minus or plus button of the number stepper: 36×36 with its sign drawn in the middle.
class NumberStepButton : public TappableWidget {
  Q_OBJECT

 public:
  enum class Sign { minus, plus };
  NumberStepButton(Sign sign, QWidget* parent = nullptr);

  static constexpr int size = 36;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Sign _sign;
};

// The numeric stepper: a minus button, a centred borderless number field taking the rest of
// the width, and a plus button, in one rounded box. Every value it takes is clamped to
// [minimum, maximum] (with a minimum above the maximum: to the maximum), shown in the field and
// reported, also when it did not change. A typed
// text that is not a whole number is refused: the field goes back to the current value and
// nothing is reported; an emptied field counts as 0.
class NumberWidget : public QWidget {
  Q_OBJECT

 public:
  NumberWidget(int value, std::function<void(int)> onChanged, int minimum, int maximum,
               int width = 150, int height = 36, QWidget* parent = nullptr);

  int value() const { return _value; }
  QLineEdit* field() const { return _controller; }
  NumberStepButton* minusButton() const { return _minus; }
  NumberStepButton* plusButton() const { return _plus; }

  // Rebuilt with a start value: another one than before becomes the value, without a report.
  void setStartValue(int value);

  void _updateValue(qint64 value);
  void _onTextChanged(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _startValue;
  int _value;
  std::function<void(int)> _onChanged;
  int _minimum;
  int _maximum;
  QLineEdit* _controller;
  NumberStepButton* _minus;
  NumberStepButton* _plus;
};
