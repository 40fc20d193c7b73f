#include "commons/network/request/utils/cloud_module.h"

#include "commons/network/model/record_fields.h"
#include "commons/network/request/api_call.h"

namespace cloud_module {

Result<CloudUserFileResponse> cloudUserFile(RequestUserCloudFile request) {
  return api_call::getRecord<CloudUserFileResponse>(QStringLiteral("/api/cloudDisk/userFile/page"),
                                              request.toJson());
}

Result<BaseResponse> cloudFileSave(RequestSaveCloudFile request) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/cloudDisk/userFile"), request.toJson());
}

Result<FileExistsResponse> cloudFileIsExists(RequestCloudFileExists request) {
  return api_call::getRecord<FileExistsResponse>(QStringLiteral("/api/cloudDisk/getCloudDiskFile"),
                                           request.toJson());
}

Result<BaseResponse> filePush(RequestCloudFilePush request) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/cloudDisk/filePush"), request.toJson());
}

Result<CloudDiskResponse> cloudDisk() {
  return api_call::getRecord<CloudDiskResponse>(QStringLiteral("/api/cloudDisk/sumStorage"));
}

Result<BaseResponse> fileUnloadSomeApk(RequestUploadSomeApp request) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/cloudDisk/file/uninstall"),
                                      request.toJson());
}

Result<BaseResponse> fileRemove(std::vector<QString> ids) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/cloudDisk/remove"),
                                      record_fields::value(ids));
}

}  // namespace cloud_module
