#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "obs_sdk.h"

struct ObsClient;

// One transfer's identity: exactly the texts "taskId", "filePath" and "fileName" of its request.
// The transfer's thread owns it; it is the callback data the SDK hands back.
using ObsTransferDescriptor = std::map<std::string, std::string>;

// Start a thread of the client's transfers that runs UploadToObs or DownloadFromObs and return at
// once; false when no thread could be started or the transfers are being stopped.
bool StartObsUpload(ObsClient* client, const std::string& taskId, const std::string& filePath,
                    const std::string& fileName);
bool StartObsDownload(ObsClient* client, const std::string& taskId, const std::string& filePath,
                      const std::string& fileName);

// One blocking SDK transfer of the local file "filePath" to or from the object key "fileName":
// 5 MiB parts, 9 parts at once, resumable from a checkpoint at the SDK's default place. A
// non-zero stop flag ends it early (the SDK's pause), keeping its checkpoint.
void UploadToObs(ObsClient* client, const ObsTransferDescriptor& descriptor, int* stopFlag);
void DownloadFromObs(ObsClient* client, const ObsTransferDescriptor& descriptor, int* stopFlag);

// SDK callbacks; `descriptor` is the transfer's ObsTransferDescriptor.
// "OnUploadProgress" {"taskId", "filePath", "fileName", "totalSize", "transferredSize" (64-bit
// integers)}, at most one event in any 200 ms over all uploads together.
void OnObsUploadProgress(double progress, std::uint64_t uploadedSize, std::uint64_t totalSize,
                         void* descriptor);
// The millisecond tick the progress events are spaced by (none: the steady clock), for tests;
// it also forgets when the last progress event was sent. Set only while no transfer runs.
void SetObsProgressClock(std::uint64_t (*tickCount)());
// "OnUploadResult" {"taskId", "filePath", "fileName", "status" (32-bit, 0 success), "message",
// "autoUploadStatus" (64-bit), "autoUploadCloudId", "autoUploadFileMd5"} with the task's
// auto-upload record, once per upload; nothing for an upload stopped because the runner closes.
void OnObsUploadResult(obs_status status, const char* resultMessage, int partCount,
                       const obs_file_part_info* partInfo, void* descriptor);
// Prints the download's outcome and its parts; nothing goes to the UI application.
void OnObsDownloadResult(obs_status status, const char* resultMessage, int partCount,
                         const obs_file_part_info* partInfo, void* descriptor);
