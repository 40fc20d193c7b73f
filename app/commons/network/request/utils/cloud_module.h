#pragma once

// The cloud-disk calls of the service's API: the user's files and used storage, the duplicate
// check by MD5, saving a file record, pushing a file to phones, uninstalling apps and removing
// files. Every call reports in form 1 (see device_module.h); the envelope's code is the
// caller's to test.

#include <QCoroTask>
#include <QString>
#include <vector>

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/cloud_disk_response.h"
#include "commons/network/model/cloud_user_file_response.h"
#include "commons/network/model/file_exists_response.h"
#include "commons/network/model/request_cloud_file_exists.h"
#include "commons/network/model/request_cloud_file_push.h"
#include "commons/network/model/request_save_cloud_file.h"
#include "commons/network/model/request_unload_app.h"
#include "commons/network/model/request_user_cloud_file.h"

namespace cloud_module {

template <typename T>
using Result = QCoro::Task<ApiResponse<T>>;

// The record as the query (its null keys bare).
Result<CloudUserFileResponse> cloudUserFile(RequestUserCloudFile request);
Result<BaseResponse> cloudFileSave(RequestSaveCloudFile request);
// An unreadable record of the existing file counts as none.
Result<FileExistsResponse> cloudFileIsExists(RequestCloudFileExists request);
Result<BaseResponse> filePush(RequestCloudFilePush request);
Result<CloudDiskResponse> cloudDisk();
Result<BaseResponse> fileUnloadSomeApk(RequestUploadSomeApp request);
// The record ids as a JSON array body.
Result<BaseResponse> fileRemove(std::vector<QString> ids);

}  // namespace cloud_module
