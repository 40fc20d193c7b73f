#pragma once

#include <QLabel>
#include <QString>

class QComboBox;

// The hint the app's drop-downs show while no value is chosen (the device-count drop-down of the
// control panel): "多选" in 0xFF737689, size 14, on one line.
class VarnoDropdownHint : public QLabel {
  Q_OBJECT

 public:
  explicit VarnoDropdownHint(Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
                             QWidget* parent = nullptr);

  static const QString hintText;
  static constexpr QRgb color = 0xFF737689;
  static constexpr int fontSize = 14;
  static constexpr int minimumSlotHeight = 48;
};

// Gives a drop-down the hint for the time no value is chosen (current index -1), in its slot of
// at least 48.
void applyDropdownHint(QComboBox* dropdown);
