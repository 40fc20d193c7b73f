#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

// The number stepper of the purchase page: a minus button, a centred number field and a plus
// button in one rounded box. Every new value (a button, or typed text read as an integer, an
// empty text as 0) is clamped to min .. max, shown and handed to `onChange`, even when it did
// not change. Text that is not a number puts the last value back without a report.
class NumberWidget : public QWidget {
  Q_OBJECT

 public:
  NumberWidget(int value, std::function<void(int)> onChange, int min, int max, int width = 150,
               int height = 36, QWidget* parent = nullptr);

  int value() const { return _value; }
  // The parent gives another start value: shown at once, without a report.
  void setValue(int value);

  QLineEdit* field() const { return _field; }
  QToolButton* minusButton() const { return _minus; }
  QToolButton* plusButton() const { return _plus; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void _updateValue(long long value);
  void _onTextChanged(const QString& text);

  int _value;
  std::function<void(int)> _onChange;
  int _min;
  int _max;
  QLineEdit* _field;
  QToolButton* _minus;
  QToolButton* _plus;
};
