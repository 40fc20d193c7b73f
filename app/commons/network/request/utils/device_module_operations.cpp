// Operations on phones and groups.
#include <QRandomGenerator>
#include <QStringList>

#include "commons/network/model/record_fields.h"
#include "commons/network/request/api_call.h"
#include "commons/network/request/utils/device_module.h"

namespace device_module {

using record_fields::value;

namespace {

const QString randomModelOperation = QStringLiteral("设备大师(随机)");

// The operations that post the record to a path of their own.
QString batchPath(const QString& operation) {
  if (operation == QStringLiteral("一键root")) return QStringLiteral("/api/phone/rootBatchBody");
  if (operation == QStringLiteral("恢复出厂")) return QStringLiteral("/api/phone/resetBatchBody");
  if (operation == QStringLiteral("重启")) return QStringLiteral("/api/phone/restartBatchBody");
  return {};
}

QString commaJoined(const std::vector<QString>& texts) {
  return QStringList(texts.begin(), texts.end()).join(QLatin1Char(','));
}

// The brand ids that the random model may pick: every non-empty `brandId` of every child of
// every brand of a successful answer, in order.
std::vector<Json> randomModelCandidates(const Json& answer) {
  std::vector<Json> candidates;
  if (!answer.is_object()) return candidates;
  const Json code = json_reader::any(answer, "code");
  const Json brands = json_reader::any(answer, "data");
  if (!code.is_number() || code != 200 || !brands.is_array()) return candidates;
  for (const Json& brand : brands) {
    const Json children = json_reader::any(brand, "children");
    if (!children.is_array()) continue;
    for (const Json& child : children) {
      const Json brandId = json_reader::any(child, "brandId");
      if (brandId.is_null() ||
          (brandId.is_string() && brandId.get_ref<const std::string&>().empty()))
        continue;
      candidates.push_back(brandId);
    }
  }
  return candidates;
}

// A random handset model: one brand id picked at random from the brand list, then the model
// change of the pods with that brand.
QCoro::Task<ApiResponse<BaseResponse>> randomModel(RequestBatchManager request) {
  // Each awaitable named first: GCC 12 destroys temporaries of a co_await expression twice.
  auto listing = HttpUtils::get(apiUrl(QStringLiteral("/api/mobileBrand/lumo/list")));
  auto decoding = api_result::decodedMap(std::move(listing));
  const ApiResponse<Json> brands = co_await std::move(decoding);
  if (brands.isError()) co_return ApiResponse<BaseResponse>::error(brands.message);

  const std::vector<Json> candidates = randomModelCandidates(*brands.data);
  if (candidates.empty()) {
    co_return ApiResponse<BaseResponse>::completed(
        BaseResponse::fromJson(Json{{"code", -1}, {"msg", "获取随机参数失败"}}));
  }
  // The global generator is seeded from the system's entropy source.
  const auto pick = QRandomGenerator::global()->bounded(static_cast<qint64>(candidates.size()));
  Json query = Json::object();
  query["podIds"] = value(request.productIds ? commaJoined(*request.productIds) : QString());
  query["brandId"] = candidates[static_cast<std::size_t>(pick)];
  auto changing = api_call::getRecord<BaseResponse>(
      QStringLiteral("/api/userProduct/cloud/lumo/randomMobile"), std::move(query));
  ApiResponse<BaseResponse> changed = co_await std::move(changing);
  co_return changed;
}

QCoro::Task<ApiResponse<BaseResponse>> unsupported(QString operation) {
  co_return ApiResponse<BaseResponse>::error(
      std::make_shared<AppException>(-1, QStringLiteral("不支持的操作: ") + operation));
}

}  // namespace

Result<BaseResponse> batchManger(RequestBatchManager request, QString operation,
                                 QString supplierCode) {
  const QString path = batchPath(operation);
  if (!path.isEmpty()) return api_call::postRecord<BaseResponse>(path, request.toJson());
  if (operation == randomModelOperation) {
    if (supplierCode == QStringLiteral("baiduyun")) {
      return api_call::postRecord<BaseResponse>(QStringLiteral("/api/phone/renewPhoneBatchBody"),
                                          request.toJson());
    }
    return randomModel(std::move(request));
  }
  return unsupported(std::move(operation));
}

Result<BaseResponse> moveGroup(RequestMoveGroup request) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/mobileGroup/move"), nullptr,
                                      request.toJson());
}

Result<BaseResponse> updateDeviceName(RequestUpdateProduct request) {
  return api_result::response<BaseResponse>(HttpUtils::put(request.toJson()),
                                            &BaseResponse::fromJson);
}

Result<BaseResponse> replaceDevices(QString productId, std::int64_t ipTransfer) {
  Json query = Json::object();
  query["productId"] = value(productId);
  query["ipTransfer"] = ipTransfer;
  return api_call::getRecord<BaseResponse>(QStringLiteral("/api/phone/newPhone3"), std::move(query));
}

Result<BaseResponse> batchApplication(RequestBathApplication request) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/userProduct/exec"), request.toJson());
}

Result<BaseResponse> changeDeviceBrand(Json query) {
  return api_call::getRecord<BaseResponse>(QStringLiteral("/api/userProduct/cloud/lumo/randomMobile"),
                                     std::move(query));
}

Result<BaseResponse> changeDeviceBrandBaidu(std::int64_t mbId, std::vector<QString> upIds,
                                            std::int64_t setUpType, std::optional<QString> model,
                                            std::int64_t modelType, std::int64_t modelLength) {
  Json body = Json::object();
  body["mbId"] = mbId;
  body["upIds"] = value(upIds);
  body["setUpType"] = setUpType;
  body["model"] = value(model);
  body["modelType"] = modelType;
  body["modelLength"] = modelLength;
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/userProduct/bd/replaceMobile"),
                                      std::move(body));
}

Result<BaseResponse> batchRename(RequestBathRename request) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/userProduct/update/name"),
                                      request.toJson());
}

Result<BaseResponse> newGroup(QString name) {
  Json body = Json::object();
  body["supplierCode"] = "lumoyun";
  body["name"] = value(name);
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/mobileGroup/save"), std::move(body));
}

Result<BaseResponse> deleteGroup(Json id) {
  Json body = Json::object();
  body["id"] = std::move(id);
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/mobileGroup/remove/"), std::move(body));
}

Result<BaseResponse> updateGroupName(RequestUpdateGroupName request) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/mobileGroup/edit"), request.toJson());
}

Result<BaseResponse> deviceRestartConfig(DeviceRestartConfig request) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/userProduct/custom/restart"),
                                      request.toJson());
}

Result<BaseResponse> deviceUpdateConfig(DeviceUpdateConfig request) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/userProduct/update/custom/restart"),
                                      request.toJson());
}

Result<BaseResponse> getClipboardContent(std::vector<QString> ids) {
  Json query = Json::object();
  query["productIds"] = value(commaJoined(ids));
  return api_call::getRecord<BaseResponse>(QStringLiteral("/api/phone/cloud/paste"), std::move(query));
}

}  // namespace device_module
