// Authorisation, transfer and scheduled restarts.
#include "commons/network/model/record_fields.h"
#include "commons/network/request/api_call.h"
#include "commons/network/request/utils/device_module.h"

namespace device_module {

using record_fields::value;

namespace {

Json page(const char* idKey, const QString& id, std::int64_t pageNum, std::int64_t pageSize) {
  Json query = Json::object();
  query[idKey] = value(id);
  query["pageNum"] = pageNum;
  query["pageSize"] = pageSize;
  return query;
}

}  // namespace

Result<BaseResponse> deviceAuthOther(DeviceAuthOther request) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/userProduct/authorize"), nullptr,
                                      request.toJson());
}

Result<BaseResponse> deviceAuthAddTimes(std::vector<AuthAddTimesData> times) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/userProduct/authorizeTime"),
                                      value(times));
}

Result<BaseResponse> deviceAuthCancelBatch(RequestBatchCancelAuth request) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/userProduct/cancelAuthorizeBatch"),
                                      request.toJson());
}

Result<BaseResponse> deviceAuthCancelAll(std::int64_t type) {
  Json body = Json::object();
  body["type"] = type;
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/userProduct/cancelAll"),
                                      std::move(body));
}

Result<DeviceAuthRecordResponse> deviceAuthRecord(std::int64_t type, QString filterKey,
                                                  std::int64_t pageNum, std::int64_t pageSize,
                                                  std::int64_t status) {
  Json query = Json::object();
  query["type"] = type;
  query["status"] = status;
  query["filterKey"] = value(filterKey);
  query["pageNum"] = pageNum;
  query["pageSize"] = pageSize;
  query["sortType"] = 3;
  return api_call::getRecord<DeviceAuthRecordResponse>(
      QStringLiteral("/api/userProduct/authorizeRecordV2PC"), std::move(query));
}

Result<BaseResponse> deviceTransfer(DeviceTransferOther request) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/userProduct/shift"), request.toJson());
}

Result<DeviceTransferRecordResponse> deviceTransferRecord(std::int64_t pageNum,
                                                          std::int64_t pageSize) {
  Json query = page("filterKey", QString(""), pageNum, pageSize);
  query["sortType"] = 3;
  return api_call::getRecord<DeviceTransferRecordResponse>(QStringLiteral("/api/userProduct/shift/page"),
                                                     std::move(query));
}

Result<BaseResponse> getDeviceTransferDetail(QString cloudShiftId, std::int64_t pageNum,
                                             std::int64_t pageSize) {
  return api_call::getRecord<BaseResponse>(QStringLiteral("/api/userProduct/shift/detail/page"),
                                     page("cloudShiftId", cloudShiftId, pageNum, pageSize));
}

Result<DeviceRestartListResponse> deviceRestartRecordV2() {
  Json query = Json::object();
  query["pageNum"] = 1;
  query["pageSize"] = 200;
  return api_call::getRecord<DeviceRestartListResponse>(
      QStringLiteral("/api/userProduct/custom/restart/list/v2"), std::move(query));
}

Result<BaseResponse> deviceRestartDelete(RequestRestartDelete request) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/userProduct/delete/custom/macro"),
                                      request.toJson());
}

Result<BaseResponse> getDeviceRestartDetail(QString macroId, std::int64_t pageNum,
                                            std::int64_t pageSize) {
  return api_call::getRecord<BaseResponse>(
      QStringLiteral("/api/userProduct/custom/restart/userProductList"),
      page("macroId", macroId, pageNum, pageSize));
}

}  // namespace device_module
