#pragma once

#include <cstdint>
#include <string>

// What an upload request asked to happen once its file is stored: pushing it to a phone.
struct AutoUploadRecord {
  std::int32_t autoUpload = 0;  // 1: push the file to the phone cloudId once uploaded
  std::string cloudId;          // pod id of that phone
  std::string fileMd5;          // MD5 of the file, lower-case hex
};

// The process-wide table of these records by task id, under a mutex of its own. A task id keeps
// its first record: later requests with the same task id leave it unchanged. Records are never
// removed while the process runs.
void RecordAutoUpload(const std::string& taskId, AutoUploadRecord record);
// The task's record, or the defaults (0, empty, empty) when there is none.
AutoUploadRecord FindAutoUpload(const std::string& taskId);
