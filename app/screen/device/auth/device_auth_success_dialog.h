#pragma once

#include <QWidget>

// The notice after phones were lent: "授权成功" with a picture; its close icon and
// "我知道了" close it. Shown under "deviceAuthSuccessDialog"; a tap outside closes it too.
class DeviceAuthSuccessDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceAuthSuccessDialog";

  explicit DeviceAuthSuccessDialog(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
