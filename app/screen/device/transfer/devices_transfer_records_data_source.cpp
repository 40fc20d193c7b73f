/*
 * Feeds the transfer window's two paged lists by turning server pages into RecordsPageData, the
 * reported total plus one generic row per record. Both fetchers await their call, throw
 * AppException when there is no body or its code is not a success, and then convert the records
 * through JSON. The constructors only hand a fetcher to RecordPageSource, so a failure reaches it
 * as an exception.
 */
#include "screen/device/transfer/devices_transfer_records_data_source.h"

#include "commons/network/app_exception.h"
#include "commons/network/request/utils/device_module.h"

namespace {

// Never returns, so callers may dereference response.data right after the check; without a carried
// failure it throws an empty AppException.
[[noreturn]] void raiseFailure(const std::shared_ptr<const AppException>& failure) {
  if (failure) failure->raise();
  throw AppException(std::nullopt, std::nullopt);
}

QCoro::Task<RecordsPageData> transfers(std::int64_t pageNum, std::int64_t pageSize) {
  auto fetching = device_module::deviceTransferRecord(pageNum, pageSize);
  const ApiResponse<DeviceTransferRecordResponse> response = co_await std::move(fetching);
  if (!response.data) raiseFailure(response.message);
  const DeviceTransferRecordResponse& page = *response.data;
  // A missing code also fails here, as an empty optional is unequal to 200.
  if (page.code != 200) {
    throw AppException(page.code ? std::optional<int>(int(*page.code)) : std::nullopt, page.msg);
  }
  RecordsPageData data;
  data.total = int(page.total.value_or(0));
  for (const TransferRecordData& record : page.data.value_or(std::vector<TransferRecordData>{})) {
    data.rows.push_back(record_rows::fromJson(record.toJson()));
  }
  co_return data;
}

QCoro::Task<RecordsPageData> phones(QString id, std::int64_t pageNum, std::int64_t pageSize) {
  auto fetching = device_module::getDeviceTransferDetail(id, pageNum, pageSize);
  const ApiResponse<BaseResponse> response = co_await std::move(fetching);
  if (!response.data) raiseFailure(response.message);
  const BaseResponse& page = *response.data;
  if (!page.isSuccess()) throw AppException(page.intCode(), page.msg);
  RecordsPageData data;
  data.total = int(page.total.value_or(0));
  // Data that is not an array gives no rows but keeps the total.
  if (page.data.is_array()) {
    for (const Json& phone : page.data) data.rows.push_back(record_rows::fromJson(phone));
  }
  co_return data;
}

}  // namespace

DevicesTransferRecordsDataSource::DevicesTransferRecordsDataSource(QObject* parent)
    : RecordPageSource(&transfers, parent) {}

// The base is initialised before _id, so the lambda copies id before it is moved from.
DevicesTransferDetailDataSource::DevicesTransferDetailDataSource(QString id, QObject* parent)
    : RecordPageSource([id](std::int64_t pageNum,
                            std::int64_t pageSize) { return phones(id, pageNum, pageSize); },
                       parent),
      _id(std::move(id)) {}
