#pragma once

// The device calls of the service's API: lists, groups, connection data and promotions; the
// operations on phones and groups; authorisation, transfer and scheduled restarts.
//
// Every call reports in form 1: a completed ApiResponse with the decoded record whatever the
// envelope's code (callers test it for 200), or after a transport failure an error carrying the
// AppException, logged as "Api Exception". A record that does not decode throws to the caller.

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/device_auth_other.h"
#include "commons/network/model/device_auth_record_response.h"
#include "commons/network/model/device_brand_response.h"
#include "commons/network/model/device_restart_list_response.h"
#include "commons/network/model/device_transfer_response.h"
#include "commons/network/model/devices_list_response.h"
#include "commons/network/model/group_response.h"
#include "commons/network/model/request_auth_add_times.h"
#include "commons/network/model/request_batch_cancel_auth.h"
#include "commons/network/model/request_batch_manager.h"
#include "commons/network/model/request_bath_appliction.h"
#include "commons/network/model/request_bath_rename.h"
#include "commons/network/model/request_device_restart_config.h"
#include "commons/network/model/request_device_transfer.h"
#include "commons/network/model/request_move_group.h"
#include "commons/network/model/request_update_groupname.h"
#include "commons/network/model/request_update_product.h"

class BodyReader;

namespace device_module {

template <typename T>
using Result = QCoro::Task<ApiResponse<T>>;

// --- Lists, groups, connection data and promotions ---

// GET "/api/userProduct/rewShiftList" ?groupId&isMacroNo: both keys always, `groupId` bare
// when no group is given. `reader` may take a long list straight from the answer's bytes; the
// record then holds what it left (see BodyReader).
Result<DevicesListResponse> getDevices(Json isMacroNo,
                                       std::optional<QString> groupId = std::nullopt,
                                       std::shared_ptr<BodyReader> reader = nullptr);
// GET "/api/mobileGroup/list" with `query` unchanged (an empty map sends no query).
Result<GroupResponse> getGroups(Json query);
// POST the caller's list of {id, sort} as the body.
Result<BaseResponse> saveDevicesOrder(Json order);
Result<BaseResponse> saveDeviceGroupsOrder(Json order);
// The connection data of many phones: {upIds, onlineTimeSeconds 86400, idleTime 86400,
// isRefresh 1}.
Result<BaseResponse> batchToken(std::vector<QString> upIds);
// A shell command run on the phones named by their pod ids.
Result<BaseResponse> startSwipe(std::vector<QString> codeList, QString command);
Result<BaseResponse> getActivityList();
Result<BaseResponse> getActivityInfo(QString activityCode);
// The brands with their models: of the service's own phones, of "zijieyun" phones, and the
// manufacturers of the manual model change.
Result<DeviceBrandResponse> deviceInfoList();
Result<DeviceBrandResponse> deviceInfoListZijie();
Result<BaseResponse> deviceInfoListBaidu();

// --- Operations on phones and groups ---

// The batch operation of that name: "一键root", "恢复出厂", "重启", or "设备大师(随机)" (a random
// handset model, which "baiduyun" phones get through "/api/phone/renewPhoneBatchBody"). Any
// other name sends nothing and gives an error with code -1 and "不支持的操作: " and the name.
Result<BaseResponse> batchManger(RequestBatchManager request, QString operation,
                                 QString supplierCode = QStringLiteral("lumoyun"));
// The record as the query, no body.
Result<BaseResponse> moveGroup(RequestMoveGroup request);
// PUT "/api/userProduct" with the record as the query.
Result<BaseResponse> updateDeviceName(RequestUpdateProduct request);
// Replaces a phone by a new one; `ipTransfer` 1 moves its bound IP address along.
Result<BaseResponse> replaceDevices(QString productId, std::int64_t ipTransfer);
Result<BaseResponse> batchApplication(RequestBathApplication request);
// The custom model change; the dialog sends `podIds` (joined by ",") and `brandId`.
Result<BaseResponse> changeDeviceBrand(Json query);
// The manual model change; all six keys are sent, in this order, whatever `setUpType`.
Result<BaseResponse> changeDeviceBrandBaidu(std::int64_t mbId, std::vector<QString> upIds,
                                            std::int64_t setUpType, std::optional<QString> model,
                                            std::int64_t modelType, std::int64_t modelLength);
Result<BaseResponse> batchRename(RequestBathRename request);
// A new group of the service's own phones.
Result<BaseResponse> newGroup(QString name);
Result<BaseResponse> deleteGroup(Json id);
Result<BaseResponse> updateGroupName(RequestUpdateGroupName request);
Result<BaseResponse> deviceRestartConfig(DeviceRestartConfig request);
Result<BaseResponse> deviceUpdateConfig(DeviceUpdateConfig request);
// The clipboard history of the phones, their ids joined by "," as one `productIds`.
Result<BaseResponse> getClipboardContent(std::vector<QString> ids);

// --- Authorisation, transfer and scheduled restarts ---

// The record as the query (the bare key `day` included), no body.
Result<BaseResponse> deviceAuthOther(DeviceAuthOther request);
Result<BaseResponse> deviceAuthAddTimes(std::vector<AuthAddTimesData> times);
Result<BaseResponse> deviceAuthCancelBatch(RequestBatchCancelAuth request);
// 1 ends every authorisation this account gave; 2 gives back every phone lent to it.
Result<BaseResponse> deviceAuthCancelAll(std::int64_t type);
// One page of authorisations: `type` 1 given, 2 received; `status` 1 running, -1 ended.
Result<DeviceAuthRecordResponse> deviceAuthRecord(std::int64_t type, QString filterKey,
                                                  std::int64_t pageNum, std::int64_t pageSize,
                                                  std::int64_t status);
Result<BaseResponse> deviceTransfer(DeviceTransferOther request);
Result<DeviceTransferRecordResponse> deviceTransferRecord(std::int64_t pageNum,
                                                          std::int64_t pageSize);
Result<BaseResponse> getDeviceTransferDetail(QString cloudShiftId, std::int64_t pageNum,
                                             std::int64_t pageSize);
// The first page of 200 scheduled-restart tasks, all that the task list shows.
Result<DeviceRestartListResponse> deviceRestartRecordV2();
Result<BaseResponse> deviceRestartDelete(RequestRestartDelete request);
Result<BaseResponse> getDeviceRestartDetail(QString macroId, std::int64_t pageNum,
                                            std::int64_t pageSize);

}  // namespace device_module
