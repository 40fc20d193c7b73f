#pragma once

#include <QCoro/QCoroTask>

// What a completed login (password, code, second verification, account switch) asks of the
// device screens and the purchase section. The application root provides the implementation
// through its ProviderContainer (`overrideWith<AccountLoginServices>`), forwarding each
// operation to the notifier named beside it.
class AccountLoginServices {
 public:
  virtual ~AccountLoginServices() = default;

  // DeviceDataNotifier::syncDevicesData with its defaults: the groups and devices of the new
  // session into the local tables, under "同步云机数据...". Shows its own failure notice and
  // never fails to its caller.
  virtual QCoro::Task<void> syncDevicesData() = 0;
  // ScheduledTaskNotifier::startTask({ScheduledTask::activity}): the periodic promotion
  // refresh; a task that already runs is left alone.
  virtual void startActivityTask() = 0;
};
