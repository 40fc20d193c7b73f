#pragma once

// What every transfer does around its own work: checks that the client is initialised and the
// arguments all transfers share, sets up where requests go, and reports the outcome once.

#include <string>

#include "obs_sdk.h"
#include "s3_target.h"
#include "transfer_run.h"

namespace obs {

class TransferJob {
 public:
  virtual ~TransferJob() = default;

 protected:
  TransferJob(const obs_response_handler& handler, obs_progress_callback* progress,
              void* callbackData, const int* pauseFlag);

  // Runs start() when the client is initialised, then reports through `result` (may be null).
  // Upload and download results have the same shape.
  void execute(const std::string& successMessage, obs_upload_file_callback* result);
  // The transfer's own work; failures go to _run.
  virtual void start() = 0;

  // Checks the options, the object key, the local path and the encryption, and sets up the
  // target; false with the failure recorded.
  bool setUp(const obs_options* options, const char* key, const char* localPath,
             const obs_encryption_params* encryption);

  // Lets a stop asked for by the caller (the pause flag) cut the request short, so that no
  // request outlasts a stop by more than libcurl's progress interval.
  void stopWithTransfer(HttpRequest& request);

  // Settles a part's reply: a stop asked for by the caller or a cancelled request puts the part
  // back, a failed reply fails it and the transfer. True when the reply succeeded.
  bool settlePartReply(size_t slot, int index, const HttpReply& reply, const std::string& failure);

  void* _callbackData;
  TransferRun _run;
  S3Target _target;
  std::string _key;
  std::string _path;
};

}  // namespace obs
