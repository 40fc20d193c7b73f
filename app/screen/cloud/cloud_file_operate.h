#pragma once

#include <QWidget>

#include "commons/utils/subscription.h"

class ProviderContainer;
class DeviceCloudNotifier;
class CloudCheckBox;
class CloudIconButton;
struct DeviceCloudState;

// The cloud page's toolbar: "全选" over the full file list, "刷新" and "删除", and while files
// are selected "上传至云机" and "卸载", which choose phones in the device-choice dialog.
class CloudFileOperate : public QWidget {
  Q_OBJECT

 public:
  explicit CloudFileOperate(ProviderContainer& container, QWidget* parent = nullptr);

  CloudCheckBox* selectAllBox() const { return _selectAll; }
  CloudIconButton* refreshButton() const { return _refresh; }
  CloudIconButton* deleteButton() const { return _delete; }
  CloudIconButton* pushButton() const { return _push; }
  CloudIconButton* uninstallButton() const { return _uninstall; }

 private:
  void redraw(const DeviceCloudState& state);
  // Runs the action when a user is logged in; otherwise "请登录后操作".
  void whenLoggedIn(const std::function<void()>& action);

  ProviderContainer& _container;
  DeviceCloudNotifier& _cloud;
  CloudCheckBox* _selectAll;
  CloudIconButton* _refresh;
  CloudIconButton* _delete;
  CloudIconButton* _push;
  CloudIconButton* _uninstall;
  Subscription _subscription;
};
