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

// How a model-list request that got no answer is told: the tile's menu says "获取品牌数据失败",
// the control panel the failure's own message.
enum class BrandFetchFailure { brandFailureText, failureMessage };

// The handset models for the custom model change under "正在加载中...": those of "zijieyun"
// phones with `zijie`, else the service's own; with code 200 opens
// "deviceBatchCustomConfirmationDialog" for the pod ids, else shows "获取品牌数据失败" followed by
// "：" and the trimmed msg when there is one (a request without an answer as `onError` says).
// The overlay is closed in every case.
QCoro::Task<void> changeDeviceBrand(
    ProviderContainer* container, std::vector<QString> cloudIds, bool zijie,
    BrandFetchFailure onError = BrandFetchFailure::brandFailureText);

// The vendors of the manual model setting under "正在加载中..."; with code 200 opens
// "deviceBatchManuallyConfirmationDialog" with them (an empty list when the answer has none),
// else shows "获取品牌数据失败" followed by "：" and the trimmed msg, or the failure's message when
// the request got no answer. The overlay is closed in every case.
QCoro::Task<void> setModelManually(ProviderContainer* container);

// Opens the dialog under `tag` with `args` through DeviceDialogBuilders, without waiting for it;
// with `clickMaskDismiss` a click outside the dialog closes it.
void openDialog(ProviderContainer* container, QString tag, std::any args = {},
                bool clickMaskDismiss = false);

// Shows the login dialog, when the account screens have installed it.
void showLoginDialog();

}  // namespace device_actions
