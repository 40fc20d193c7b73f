#pragma once

#include <QRect>
#include <QSize>
#include <QToolButton>

// A drop-down of entries that keeps no chosen value (the device-count drop-down of the control
// panel): it always shows its hint in the look of VarnoDropdownHint ("多选" in 0xFF737689, size
// 14, one line, in a slot at least 48 high) with the drop-down arrow beside it, never over it,
// and opens its menu (setMenu) under it at a click.
class VarnoDropdownButton : public QToolButton {
  Q_OBJECT

 public:
  explicit VarnoDropdownButton(const QString& hint, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Where the hint and the arrow are drawn at the present size.
  QRect textRect() const;
  QRect arrowRect() const;

  static constexpr int padding = 8;
  static constexpr int gap = 6;
  static constexpr QSize arrowSize{12, 8};

 protected:
  void paintEvent(QPaintEvent* event) override;
};
