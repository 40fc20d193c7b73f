#pragma once

#include <QWidget>
#include <functional>

// Asks before a trusted login device is removed: "确认移除设备" with "取消" and "移除". Shown
// under the tag "RemoveTrustHostConfirmationDialog"; "移除" closes it and then runs the action.
class RemoveTrustHostConfirmationDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* tag = "RemoveTrustHostConfirmationDialog";

  explicit RemoveTrustHostConfirmationDialog(std::function<void()> onConfirm,
                                             QWidget* parent = nullptr);

  void _confirm();

 private:
  std::function<void()> _onConfirm;
};
