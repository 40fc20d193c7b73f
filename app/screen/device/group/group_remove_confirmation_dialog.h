#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include "database/device_group_info.h"

class ProviderContainer;

// "确认删除分组": deletes `group`; the service moves its phones into the default group, so all
// devices are read again afterwards.
class GroupRemoveConfirmationDialog : public QWidget {
  Q_OBJECT

 public:
  GroupRemoveConfirmationDialog(ProviderContainer& container, DeviceGroupInfo group,
                                QWidget* parent = nullptr);
  QCoro::Task<void> _confirm();

  static const QString tag;

 private:
  ProviderContainer& _container;
  DeviceGroupInfo _group;
};
