/*
 * Keeps the auto-upload records by task id in one table under a mutex, written for upload requests
 * and read when their results are reported.
 */
#include "channels/obs_upload_tasks.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex gOssUploadTaskMutex;
std::unordered_map<std::string, AutoUploadRecord> gOssUploadTaskMap;

}  // namespace

void RecordAutoUpload(const std::string& taskId, AutoUploadRecord record) {
  std::lock_guard lock(gOssUploadTaskMutex);
  gOssUploadTaskMap.try_emplace(taskId, std::move(record));
}

AutoUploadRecord FindAutoUpload(const std::string& taskId) {
  std::lock_guard lock(gOssUploadTaskMutex);
  const auto found = gOssUploadTaskMap.find(taskId);
  // Returns a copy, which stays valid after the lock is released.
  return found == gOssUploadTaskMap.end() ? AutoUploadRecord{} : found->second;
}
