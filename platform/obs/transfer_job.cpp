/*
 * Wraps a transfer's own work in the steps all transfers share. execute takes a hold on the
 * initialised client, runs start(), and then reports through the run, whatever happened. start()
 * is expected to call setUp before using the target, key or path. Failures are recorded in the run
 * and not returned, so the report at the end is the one place where the caller learns of them.
 */
#include "transfer_job.h"

#include "sdk_state.h"

namespace obs {

TransferJob::TransferJob(const obs_response_handler& handler, obs_progress_callback* progress,
                         void* callbackData, const int* pauseFlag)
    : _callbackData(callbackData), _run(handler, progress, callbackData, pauseFlag) {}

void TransferJob::execute(const std::string& successMessage, obs_upload_file_callback* result) {
  // Lives to the end of this function, so libcurl stays set up during the work and the final
  // callbacks.
  SdkUse use;
  if (use.acquire()) {
    start();
  } else {
    _run.fail(OBS_STATUS_NOT_INITIALIZED, "The object-storage client is not initialised");
  }
  _run.finish(successMessage, [&](obs_status status, const char* message, int count,
                                  const obs_file_part_info* parts) {
    if (result != nullptr) result(status, message, count, parts, _callbackData);
  });
}

bool TransferJob::setUp(const obs_options* options, const char* key, const char* localPath,
                        const obs_encryption_params* encryption) {
  if (options == nullptr || !validObjectKey(key) || localPath == nullptr || *localPath == '\0') {
    _run.fail(OBS_STATUS_INVALID_ARGUMENT, "The transfer lacks its options, object key or file");
    return false;
  }
  if (encryption != nullptr && encryption->type != OBS_ENCRYPTION_NONE &&
      encryption->type != OBS_ENCRYPTION_SERVER_MANAGED) {
    _run.fail(OBS_STATUS_INVALID_ARGUMENT, "Unknown encryption type");
    return false;
  }
  std::string error;
  std::optional<S3Target> target = makeTarget(*options, error);
  if (!target) {
    _run.fail(OBS_STATUS_INVALID_ARGUMENT, error);
    return false;
  }
  _target = std::move(*target);
  // Set before any request goes out, so that reply texts quoted in later failures can have these
  // secrets removed.
  _run.setSecrets(_target.secrets());
  _key = key;
  _path = localPath;
  return true;
}

void TransferJob::stopWithTransfer(HttpRequest& request) {
  // Returning false cuts the request short. The function keeps a pointer to this job, which must
  // outlive the request.
  request.onProgress = [this](uint64_t) { return !_run.stopping(); };
}

bool TransferJob::settlePartReply(size_t slot, int index, const HttpReply& reply,
                                  const std::string& failure) {
  // A cancelled reply is tested first, so the caller's properties callback does not see it. The
  // part goes back to not started and no failure is recorded here, since it was not at fault.
  if (reply.cancelled || !_run.acceptReply(reply)) {
    _run.partStopped(slot, index, false);
    return false;
  }
  if (!reply.ok()) {
    _run.partStopped(slot, index, true);
    // Only the first failure is kept by the run, so parts failing later do not replace the
    // original cause.
    _run.fail(reply.status, failure, &reply);
    return false;
  }
  return true;
}

}  // namespace obs
