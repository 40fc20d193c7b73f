#pragma once

#include <QCoro/QCoroTask>

#include "commons/network/model/pc_upgrade_response.h"
#include "provider/state_notifier.h"

class ProviderContainer;

// The newest PC client the server reported: every field none until a check finds a newer one.
struct PcUpgradeProviderState {
  ProviderContainer* ref = nullptr;
  PcUpgradeInfo now;
};

// The PC-client version check of the user centre.
class PcUpgradeNotifier : public StateNotifier<PcUpgradeProviderState> {
 public:
  explicit PcUpgradeNotifier(ProviderContainer& container);

  // Asks the server for the newest PC client, under the loading overlay
  // "正在获取后台的PC版本...". Up to date: the notice "您当前使用的已是最新版本"; a newer
  // version: a new state holding it; any failure: the toast "获取PC版本失败", with "：" and the
  // server's trimmed message when there is one. Never fails itself.
  QCoro::Task<void> getPcUpgradingInformation();
};
