#pragma once

#include <QColor>
#include <QFlags>
#include <QString>
#include <functional>
#include <optional>

#include "commons/widgets/tappable_widget.h"

// The interaction states a check box is drawn in.
enum class CheckBoxState { hovered = 0x1, focused = 0x2, pressed = 0x4, selected = 0x8 };
Q_DECLARE_FLAGS(CheckBoxStates, CheckBoxState)
Q_DECLARE_OPERATORS_FOR_FLAGS(CheckBoxStates)

// The fill of a check box for its states: hovered or focused, the colour at 80 % opacity;
// pressed or selected, the colour; otherwise none (the theme's fill applies).
class CheckBoxDefaultOverlay {
 public:
  explicit CheckBoxDefaultOverlay(QColor color) : _color(color) {}

  std::optional<QColor> resolve(CheckBoxStates states) const;

 private:
  QColor _color;
};

// A check box in the application's theme, with its label beside it, whose value its owner holds:
// a tap reports the wanted value (the opposite of the shown one) and the owner sets it back
// with setValue once stored. Ticked, the box is filled with its overlay's colour; unticked, it
// is white with a 0.6-pixel border of 0xFFDEDEDE; corners rounded by 3, a white tick.
class ThemedCheckBox : public TappableWidget {
  Q_OBJECT

 public:
  ThemedCheckBox(const QString& label, bool value, std::function<void(bool)> onChanged,
                 CheckBoxDefaultOverlay fill, QWidget* parent = nullptr);

  bool value() const { return _value; }
  void setValue(bool value);
  QString label() const { return _label; }
  CheckBoxStates states() const;

  QSize sizeHint() const override;

  static constexpr int boxSize = 16;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void onTap() override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString _label;
  bool _value;
  std::function<void(bool)> _onChanged;
  CheckBoxDefaultOverlay _fill;
  bool _hovered = false;
  bool _pressed = false;
};
