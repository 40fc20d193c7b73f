#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "provider/device_data.h"

class ProviderContainer;

namespace group_step {

using Request = std::function<QCoro::Task<ApiResponse<BaseResponse>>()>;

// One group change under the loading overlay `loading`: the request must answer code 200, the
// device tables are then synced with `sync`, and the dialog `tag` closes with true. A failure
// shows the AppException's message (or "内部错误: " and the error) and keeps the dialog open.
QCoro::Task<void> run(ProviderContainer* container, QString loading, Request request,
                      SyncDevicesArgs sync, QString tag);

}  // namespace group_step
