#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <any>
#include <vector>

#include "commons/network/model/json_reader.h"

class ProviderContainer;

// Operations that the device page's tiles, rows and menus share.
namespace device_actions {

// Moves the phones into the group under the loading overlay "正在移动云机..."; on success syncs
// the device data (awaited). Without `failurePrefix` a refused move or a failure shows the
// envelope's msg or the error's text; with it, the prefix followed by "：" and the trimmed msg
// (refused) or ": " and the error's text. The overlay is closed in every case.
QCoro::Task<void> moveGroup(ProviderContainer* container, std::vector<QString> deviceIds,
                            Json groupId, QString failurePrefix = {});

// The handset models for the custom model change under "正在加载中...": those of "zijieyun"
// phones with `zijie`, else the service's own; with code 200 opens
// "deviceBatchCustomConfirmationDialog" for the pod ids, else shows "获取品牌数据失败" followed by
// "：" and the trimmed msg when there is one. The overlay is closed in every case.
QCoro::Task<void> changeDeviceBrand(ProviderContainer* container, std::vector<QString> cloudIds,
                                    bool zijie);

// Opens the dialog under `tag` with `args` through DeviceDialogBuilders, without waiting for it;
// with `clickMaskDismiss` a click outside the dialog closes it.
void openDialog(ProviderContainer* container, QString tag, std::any args = {},
                bool clickMaskDismiss = false);

// Shows the login dialog, when the account screens have installed it.
void showLoginDialog();

}  // namespace device_actions
