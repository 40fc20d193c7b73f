/*
 * Holds the shared record of one transfer: its parts, the bytes moved, the first failure and what
 * the caller is told. The parts are planned and the worker slots set before work begins; workers
 * then report movement, success or a stop for their slot, and ask whether to go on. The first
 * status other than OK stays and ends the transfer for all workers. finish comes last and hands
 * out the result. One mutex guards the changing state and is held during the caller's callbacks,
 * so those callbacks run one at a time and must not call back into the run.
 */
#include "transfer_run.h"

#include <algorithm>

namespace obs {

TransferRun::TransferRun(const obs_response_handler& handler, obs_progress_callback* progress,
                         void* callbackData, const int* pauseFlag)
    : _handler(handler), _progress(progress), _callbackData(callbackData), _pauseFlag(pauseFlag) {}

void TransferRun::setSecrets(std::vector<std::string> secrets) {
  // Longest first, so that a secret containing another is removed whole.
  std::sort(secrets.begin(), secrets.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  _secrets = std::move(secrets);
}

void TransferRun::planParts(uint64_t total, uint64_t partSize) {
  std::lock_guard lock(_mutex);
  _total = total;
  _parts.clear();
  uint64_t start = 0;
  // The loop body runs once even for a total of zero, so an empty file still has one part of size
  // zero. 12 MiB in parts of 5 MiB gives 5, 5 and 2. A nonzero total needs a nonzero part size, or
  // start would never advance.
  do {
    const uint64_t size = std::min(partSize, total - start);
    _parts.push_back({static_cast<int>(_parts.size()) + 1, start, size, OBS_PART_NOT_STARTED});
    start += size;
  } while (start < total);
}

obs_file_part_info TransferRun::part(int index) const {
  std::lock_guard lock(_mutex);
  return _parts[static_cast<size_t>(index)];
}

void TransferRun::markAlreadyDone(int index) {
  std::lock_guard lock(_mutex);
  obs_file_part_info& entry = _parts[static_cast<size_t>(index)];
  // The check keeps a part that is marked twice from being counted twice.
  if (entry.status != OBS_PART_SUCCEEDED) _succeededBytes += entry.part_size;
  entry.status = OBS_PART_SUCCEEDED;
}

// Forgets all parts and any failure or pause but keeps _reported, so progress stays silent until
// the new attempt passes the highest figure already shown.
void TransferRun::startOver() {
  std::lock_guard lock(_mutex);
  for (obs_file_part_info& entry : _parts) entry.status = OBS_PART_NOT_STARTED;
  std::fill(_inFlight.begin(), _inFlight.end(), 0);
  _succeededBytes = 0;
  _status = OBS_STATUS_OK;
  _message.clear();
  _errorCode.clear();
  _errorMessage.clear();
  _requestId.clear();
}

std::vector<int> TransferRun::pendingParts() const {
  std::lock_guard lock(_mutex);
  std::vector<int> out;
  for (size_t i = 0; i < _parts.size(); ++i) {
    // Failed parts count as pending too, so they can be tried again. The numbers returned are
    // zero-based indexes, while a part's own number starts at 1.
    if (_parts[i].status != OBS_PART_SUCCEEDED) out.push_back(static_cast<int>(i));
  }
  return out;
}

void TransferRun::setWorkers(size_t workers) {
  std::lock_guard lock(_mutex);
  _inFlight.assign(workers, 0);
}

bool TransferRun::acceptReply(const HttpReply& reply) {
  // Without an HTTP code there are no properties to show. True here means only that the caller did
  // not object, not that the request succeeded.
  if (_handler.properties_callback == nullptr || reply.cancelled || reply.httpCode == 0) {
    return true;
  }
  std::lock_guard lock(_mutex);
  // These pointers refer to the reply's own strings and hold only during the callback.
  const obs_response_properties properties{
      static_cast<int>(reply.httpCode), reply.requestId.c_str(),
      reply.etag.empty() ? nullptr : reply.etag.c_str(), reply.contentLength};
  const obs_status answer = _handler.properties_callback(&properties, _callbackData);
  if (answer == OBS_STATUS_OK) return true;
  // A status recorded earlier by another worker stays; this reply is still refused.
  if (_status == OBS_STATUS_OK) {
    _status = answer;
    _message = "Stopped at the caller's request";
  }
  return false;
}

void TransferRun::fail(obs_status status, const std::string& message, const HttpReply* reply) {
  std::lock_guard lock(_mutex);
  // The first failure is the cause, and later ones often only follow from it, so they are dropped.
  if (_status != OBS_STATUS_OK || status == OBS_STATUS_OK) return;
  _status = status;
  _message = message;
  if (reply != nullptr) {
    _errorCode = reply->errorCode;
    _errorMessage = reply->errorMessage;
    _requestId = reply->requestId;
    // With a code the text reads "Upload failed: NoSuchKey (text)", without one "Upload failed:
    // text".
    _message +=
        ": " + (reply->errorCode.empty() ? reply->errorMessage
                                         : reply->errorCode + " (" + reply->errorMessage + ")");
  } else {
    _errorMessage = message;
  }
}

bool TransferRun::stopping() {
  std::lock_guard lock(_mutex);
  if (_status != OBS_STATUS_OK) return true;
  // The caller may set the flag from another thread while workers read it, so the read is atomic.
  // Relaxed order is enough because no other data depends on it. Once seen, the pause is stored as
  // the status, and clearing the flag no longer undoes it.
  if (_pauseFlag != nullptr && __atomic_load_n(_pauseFlag, __ATOMIC_RELAXED) != 0) {
    _status = OBS_STATUS_PAUSED;
    _message = "Transfer paused";
    _errorMessage = _message;
    return true;
  }
  return false;
}

obs_status TransferRun::status() const {
  std::lock_guard lock(_mutex);
  return _status;
}

void TransferRun::partMoving(size_t slot, uint64_t bytes) {
  std::lock_guard lock(_mutex);
  // The value is the part's total so far and not an increment, so a repeated or restarted report
  // replaces the old figure.
  if (slot < _inFlight.size()) _inFlight[slot] = bytes;
  reportProgressLocked(false);
}

void TransferRun::partSucceeded(size_t slot, int index) {
  std::lock_guard lock(_mutex);
  obs_file_part_info& entry = _parts[static_cast<size_t>(index)];
  entry.status = OBS_PART_SUCCEEDED;
  // The size is added and the slot cleared under one lock, so no report counts the part twice or
  // misses it. Each part may be reported here only once per attempt.
  _succeededBytes += entry.part_size;
  if (slot < _inFlight.size()) _inFlight[slot] = 0;
  reportProgressLocked(false);
}

void TransferRun::partStopped(size_t slot, int index, bool failed) {
  std::lock_guard lock(_mutex);
  _parts[static_cast<size_t>(index)].status = failed ? OBS_PART_FAILED : OBS_PART_NOT_STARTED;
  if (slot < _inFlight.size()) _inFlight[slot] = 0;
}

uint64_t TransferRun::doneBytesLocked() const {
  uint64_t done = _succeededBytes;
  for (uint64_t bytes : _inFlight) done += bytes;
  // The cap keeps bytes counted beyond the plan from pushing progress above 100%.
  return std::min(done, _total);
}

void TransferRun::reportProgressLocked(bool force) {
  if (_progress == nullptr) return;
  const uint64_t done = doneBytesLocked();
  // Progress only rises: when a part stops and its bytes are dropped, calls are skipped until the
  // old mark is passed. If 8 MiB was reported and the sum falls to 5, the next call comes above 8.
  if (!force && _anyReported && done <= _reported) return;
  if (!force && !_anyReported && done == 0) return;
  _reported = std::max(_reported, done);
  _anyReported = true;
  // An empty transfer counts as complete, which also avoids dividing by zero.
  const double fraction = _total == 0 ? 1.0 : static_cast<double>(_reported) / _total;
  _progress(fraction, _reported, _total, _callbackData);
}

std::string TransferRun::redacted(std::string text) const {
  for (const std::string& secret : _secrets) {
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
      text.replace(at, secret.size(), "***");
      // Going on after the mask keeps the inserted asterisks from being searched again.
      at += 3;
    }
  }
  return text;
}

void TransferRun::finish(const std::string& successMessage, const ResultCallback& result) {
  std::lock_guard lock(_mutex);
  if (_status == OBS_STATUS_OK) {
    _succeededBytes = _total;
    std::fill(_inFlight.begin(), _inFlight.end(), 0);
    // Makes sure that a successful transfer ends with a report of 100%, also for an empty file,
    // for which the ordinary calls report nothing.
    if (!_anyReported || _reported < _total) reportProgressLocked(true);
  }
  const std::string message = _status == OBS_STATUS_OK ? successMessage : redacted(_message);
  if (_handler.complete_callback != nullptr) {
    // The copies must live until the callback returns, because the details hold only pointers into
    // them.
    const std::string code = redacted(_errorCode);
    const std::string errorMessage = redacted(_errorMessage);
    const std::string requestId = redacted(_requestId);
    const obs_error_details details{code.empty() ? nullptr : code.c_str(), errorMessage.c_str(),
                                    requestId.c_str()};
    _handler.complete_callback(_status, _status == OBS_STATUS_OK ? nullptr : &details,
                               _callbackData);
  }
  // The message and the part list belong to this run; a caller who needs them after the callback
  // has to copy them.
  if (result) result(_status, message.c_str(), static_cast<int>(_parts.size()), _parts.data());
}

}  // namespace obs
