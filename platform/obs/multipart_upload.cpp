// upload_file: CreateMultipartUpload, UploadPart on several threads, CompleteMultipartUpload,
// with a checkpoint of the upload id and the finished parts' ETags.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "checkpoint.h"
#include "checkpoint_file.h"
#include "hashing.h"
#include "http_exchange.h"
#include "local_file.h"
#include "obs_sdk.h"
#include "part_workers.h"
#include "s3_target.h"
#include "s3_xml.h"
#include "status_map.h"
#include "transfer_job.h"
#include "transfer_limits.h"

namespace obs {

namespace {

class MultipartUpload : public TransferJob {
 public:
  MultipartUpload(const obs_options* options, const char* key,
                  const obs_encryption_params* encryption,
                  const obs_upload_file_configuration* config,
                  const obs_server_callback* serverCallback,
                  const obs_upload_file_response_handler& handler, void* callbackData)
      : TransferJob(handler.response_handler, handler.progress_callback, callbackData,
                    config != nullptr ? config->pause_flag : nullptr),
        _options(options),
        _keyText(key),
        _encryption(encryption),
        _config(config),
        _serverCallback(serverCallback),
        _handler(handler) {}

  void run() { execute("Upload succeeded", _handler.upload_file_callback); }

 private:
  void start() override {
    if (prepare()) transfer();
  }

  bool prepare() {
    if (_config == nullptr) {
      _run.fail(OBS_STATUS_INVALID_ARGUMENT, "The upload lacks its configuration");
      return false;
    }
    if (!setUp(_options, _keyText, _config->upload_file, _encryption)) return false;
    if (_serverCallback != nullptr && _serverCallback->callback_url != nullptr &&
        *_serverCallback->callback_url != '\0') {
      _run.fail(OBS_STATUS_INVALID_ARGUMENT,
                "Server callbacks are not supported by this storage service");
      return false;
    }
    std::string error;
    if (!_file.open(_path, error)) {
      _run.fail(OBS_STATUS_OPEN_FILE_FAILED, "Cannot open the local file (" + error + ")");
      return false;
    }
    _partSize = uploadPartSize(_config->part_size, _file.size());
    _run.planParts(_file.size(), _partSize);
    _etags.assign(static_cast<size_t>(_run.partCount()), std::string());
    return true;
  }

  void transfer() {
    _current.endpoint = _target.host;
    _current.bucket = _target.bucket;
    _current.key = _key;
    _current.file = _path;
    _current.fileSize = _file.size();
    _current.fileMtimeNs = _file.mtimeNs();
    _current.partSize = _partSize;
    CheckpointFile checkpoint(
        _config->enable_checkpoint != 0, _config->checkpoint_file,
        defaultCheckpointPath("upload", _target.host, _target.bucket, _key, _path));
    _checkpoint = &checkpoint;
    const bool resumed = resumeFromCheckpoint();
    send();
    if (resumed && uploadLost()) {
      // The checkpoint names an upload the service no longer holds (aborted, expired or
      // completed already): resuming it can only fail the same way again, so it is dropped and
      // the file is sent anew, once.
      discardUpload(_current.uploadId, _key);
      startOver();
      send();
    }

    const obs_status status = _run.status();
    if (status == OBS_STATUS_OK) {
      checkpoint.remove();
    } else if (status == OBS_STATUS_LOCAL_FILE_CHANGED || status == OBS_STATUS_NO_SUCH_UPLOAD ||
               status == OBS_STATUS_INVALID_PART) {
      discardUpload(_current.uploadId, _key);  // nothing of it can be used again
    } else if (!checkpoint.active()) {
      discardUpload(_current.uploadId, _key);  // nothing could resume it
    }
  }

  // Starts the multipart upload unless one is under way, sends the parts still missing and
  // completes it; failures go to _run.
  void send() {
    if (_current.uploadId.empty() && !createUpload()) return;
    runParts(
        _run, transferTasks(_config->task_num), _run.pendingParts(),
        [this](int index, HttpSession& session, size_t slot) { uploadPart(index, session, slot); });
    if (_run.status() == OBS_STATUS_OK && !_file.unchanged()) {
      _run.fail(OBS_STATUS_LOCAL_FILE_CHANGED, "The local file changed during the upload");
      return;
    }
    if (_run.status() == OBS_STATUS_OK) completeUpload();
  }

  // Whether the failure says that the service no longer holds the upload. Besides the plain
  // answers, a service may take parts for an upload id it does not know and refuse only their
  // completion, with an error of its own (s3rver answers InternalError).
  bool uploadLost() const {
    const obs_status status = _run.status();
    if (status == OBS_STATUS_NO_SUCH_UPLOAD || status == OBS_STATUS_INVALID_PART) return true;
    return _completionRefused &&
           (status == OBS_STATUS_SERVER_ERROR || status == OBS_STATUS_HTTP_ERROR);
  }

  // Back to a new upload with every part to send; the caller has dropped the old one.
  void startOver() {
    _run.startOver();
    _current.uploadId.clear();
    _current.etags.clear();
    std::fill(_etags.begin(), _etags.end(), std::string());
    _completionRefused = false;
  }

  // Takes over the upload id and finished parts of a checkpoint of this very upload; a
  // checkpoint of anything else is discarded with its multipart upload. True when resuming.
  bool resumeFromCheckpoint() {
    const std::optional<std::string> text = _checkpoint->read();
    if (!text) return false;
    const std::optional<UploadCheckpoint> saved = decodeUploadCheckpoint(*text);
    const bool fits = saved && saved->sameUpload(_current) &&
                      (saved->etags.empty() || saved->etags.rbegin()->first <= _run.partCount());
    if (!fits) {
      if (saved && saved->endpoint == _target.host && saved->bucket == _target.bucket) {
        abortUpload(saved->uploadId, saved->key);
      }
      _checkpoint->remove();
      return false;
    }
    _current.uploadId = saved->uploadId;
    for (const auto& [number, etag] : saved->etags) {
      _etags[static_cast<size_t>(number - 1)] = etag;
      _current.etags[number] = etag;
      _run.markAlreadyDone(number - 1);
    }
    return true;
  }

  bool createUpload() {
    HttpRequest request("POST", _key, {{"uploads", ""}}, emptyPayloadHash());
    if (_config->put_properties != nullptr && _config->put_properties->content_type != nullptr &&
        *_config->put_properties->content_type != '\0') {
      request.headers.emplace_back("Content-Type", _config->put_properties->content_type);
    }
    if (_encryption != nullptr && _encryption->type == OBS_ENCRYPTION_SERVER_MANAGED) {
      request.headers.emplace_back("x-amz-server-side-encryption", "AES256");
    }
    stopWithTransfer(request);
    HttpSession session;
    const HttpReply reply = session.perform(_target, request);
    if (!_run.acceptReply(reply)) return false;
    if (!reply.ok()) {
      _run.fail(reply.status, "The upload could not be started", &reply);
      return false;
    }
    const std::optional<std::string> uploadId = xmlElementText(reply.body, "UploadId");
    if (!uploadId || uploadId->empty()) {
      _run.fail(OBS_STATUS_BAD_RESPONSE, "The service did not return an upload id");
      return false;
    }
    std::lock_guard lock(_checkpointMutex);
    _current.uploadId = *uploadId;
    _checkpoint->save(encodeCheckpoint(_current));
    return true;
  }

  void uploadPart(int index, HttpSession& session, size_t slot) {
    const obs_file_part_info part = _run.part(index);
    const std::string label = "Part " + std::to_string(part.part_num);
    std::string payloadHash;
    if (!hashRange(part.start_byte, part.part_size, payloadHash)) {
      _run.partStopped(slot, index, true);
      _run.fail(OBS_STATUS_READ_FILE_FAILED,
                label + " could not be read (" +
                    (errno != 0 ? std::strerror(errno) : "the file got shorter") + ")");
      return;
    }
    HttpRequest request(
        "PUT", _key,
        {{"partNumber", std::to_string(part.part_num)}, {"uploadId", _current.uploadId}},
        payloadHash);
    request.bodyFd = _file.fd();
    request.bodyOffset = part.start_byte;
    request.bodyLength = part.part_size;
    request.onProgress = [this, slot](uint64_t sent) {
      _run.partMoving(slot, sent);
      return !_run.stopping();
    };
    const HttpReply reply = session.perform(_target, request);
    if (!settlePartReply(slot, index, reply, label + " could not be uploaded")) return;
    if (reply.etag.empty()) {
      _run.partStopped(slot, index, true);
      _run.fail(OBS_STATUS_BAD_RESPONSE, label + " was stored without an ETag");
      return;
    }
    {
      std::lock_guard lock(_checkpointMutex);
      _etags[static_cast<size_t>(index)] = reply.etag;
      _current.etags[part.part_num] = reply.etag;
      _checkpoint->save(encodeCheckpoint(_current));
    }
    _run.partSucceeded(slot, index);
  }

  // SHA-256 of a byte range of the file, read in small pieces so memory stays flat.
  bool hashRange(uint64_t start, uint64_t size, std::string& hexDigest) const {
    std::vector<char> buffer(kHashBufferBytes);
    Sha256 hash;
    uint64_t done = 0;
    while (done < size) {
      const size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - done));
      if (!_file.readAt(buffer.data(), chunk, start + done)) return false;
      hash.update(buffer.data(), chunk);
      done += chunk;
    }
    hexDigest = toHex(hash.digest());
    return true;
  }

  void completeUpload() {
    std::vector<std::pair<int, std::string>> parts;
    for (size_t i = 0; i < _etags.size(); ++i)
      parts.emplace_back(static_cast<int>(i) + 1, _etags[i]);
    const std::string body = completeMultipartBody(parts);
    HttpRequest request("POST", _key, {{"uploadId", _current.uploadId}}, toHex(sha256(body)));
    request.headers.emplace_back("Content-Type", "application/xml");
    request.body = body;
    stopWithTransfer(request);
    HttpSession session;
    HttpReply reply = session.perform(_target, request);
    if (!_run.acceptReply(reply)) return;
    // The service may report a failed completion inside a 200 reply.
    if (reply.ok() && xmlElementText(reply.body, "Error")) {
      reply.errorCode = xmlElementText(reply.body, "Code").value_or("");
      reply.errorMessage = xmlElementText(reply.body, "Message").value_or("");
      reply.status = statusOfReply(reply.httpCode, reply.errorCode);
      if (reply.ok()) reply.status = OBS_STATUS_SERVER_ERROR;
    }
    if (!reply.ok()) {
      _completionRefused = !reply.cancelled && reply.httpCode != 0;
      _run.fail(reply.status, "The upload could not be completed", &reply);
    }
  }

  // Forgets an upload for good: its checkpoint and the service's stored parts.
  void discardUpload(const std::string& uploadId, const std::string& key) {
    _checkpoint->remove();
    abortUpload(uploadId, key);
  }

  // Best effort: a service that refuses keeps the parts until its own clean-up.
  void abortUpload(const std::string& uploadId, const std::string& key) {
    if (uploadId.empty()) return;
    const HttpRequest request("DELETE", key, {{"uploadId", uploadId}}, emptyPayloadHash());
    HttpSession session;
    _run.acceptReply(session.perform(_target, request));
  }

  const obs_options* _options;
  const char* _keyText;
  const obs_encryption_params* _encryption;
  const obs_upload_file_configuration* _config;
  const obs_server_callback* _serverCallback;
  obs_upload_file_response_handler _handler;

  LocalFile _file;
  uint64_t _partSize = 0;
  CheckpointFile* _checkpoint = nullptr;
  std::mutex _checkpointMutex;
  UploadCheckpoint _current;
  std::vector<std::string> _etags;
  bool _completionRefused = false;  // the service answered the completion with an error
};

}  // namespace

}  // namespace obs

extern "C" void upload_file(const obs_options* options, const char* key,
                            const obs_encryption_params* encryption,
                            const obs_upload_file_configuration* upload_config,
                            const obs_server_callback* server_callback,
                            const obs_upload_file_response_handler* handler, void* callback_data) {
  if (handler == nullptr) return;  // nobody to tell the outcome to
  obs::MultipartUpload(options, key, encryption, upload_config, server_callback, *handler,
                       callback_data)
      .run();
}
