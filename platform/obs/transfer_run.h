#pragma once

// The caller-facing side of one transfer: its part table, its progress, its first failure, and
// every callback, which it calls one at a time whatever thread the transfer is on.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "http_exchange.h"
#include "obs_sdk.h"

namespace obs {

class TransferRun {
 public:
  using ResultCallback =
      std::function<void(obs_status, const char*, int, const obs_file_part_info*)>;

  TransferRun(const obs_response_handler& handler, obs_progress_callback* progress,
              void* callbackData, const int* pauseFlag);

  // Texts removed from every message handed out.
  void setSecrets(std::vector<std::string> secrets);

  // Splits `total` bytes into parts of `partSize` (at least one part, numbered from 1).
  void planParts(uint64_t total, uint64_t partSize);
  int partCount() const { return static_cast<int>(_parts.size()); }
  obs_file_part_info part(int index) const;
  // Marks parts finished by an earlier run; call before the workers start.
  void markAlreadyDone(int index);
  // Forgets the failure and every part's state, for a transfer that starts over; progress
  // already reported stays (it never goes back).
  void startOver();
  std::vector<int> pendingParts() const;
  // Sets how many workers report in-flight bytes.
  void setWorkers(size_t workers);

  // Hands a reply to the properties callback; false when the caller asked to stop, which is
  // recorded as the transfer's failure. A request cut off by a stop or without a final reply
  // is not a reply: the callback never hears of it.
  bool acceptReply(const HttpReply& reply);

  // Records a failure; the first one decides the transfer's outcome.
  void fail(obs_status status, const std::string& message, const HttpReply* reply = nullptr);
  // Whether workers should stop: a failure is recorded or the pause flag is set.
  bool stopping();
  obs_status status() const;

  void partMoving(size_t slot, uint64_t bytes);
  void partSucceeded(size_t slot, int index);
  // A part that ended without success: failed on its own, or cut off (back to not started).
  void partStopped(size_t slot, int index, bool failed);

  // Ends the transfer: final progress on success, the completion callback, then `result` with
  // the outcome's status, its message (successMessage on success) and the part table.
  void finish(const std::string& successMessage, const ResultCallback& result);

 private:
  uint64_t doneBytesLocked() const;
  void reportProgressLocked(bool force);
  std::string redacted(std::string text) const;

  obs_response_handler _handler;
  obs_progress_callback* _progress;
  void* _callbackData;
  const int* _pauseFlag;
  std::vector<std::string> _secrets;

  mutable std::mutex _mutex;
  std::vector<obs_file_part_info> _parts;
  std::vector<uint64_t> _inFlight;
  uint64_t _total = 0;
  uint64_t _succeededBytes = 0;
  uint64_t _reported = 0;
  bool _anyReported = false;

  obs_status _status = OBS_STATUS_OK;
  std::string _message;
  std::string _errorCode;
  std::string _errorMessage;
  std::string _requestId;
};

}  // namespace obs
