// download_file: reads the object's size and ETag, fetches its parts with ranged GETs on several
// threads into a file beside the target, and puts that file in place once every part is there.
// The checkpoint records the finished parts of that file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>

#include "checkpoint.h"
#include "checkpoint_file.h"
#include "hashing.h"
#include "http_exchange.h"
#include "obs_sdk.h"
#include "part_workers.h"
#include "s3_target.h"
#include "transfer_job.h"
#include "transfer_limits.h"

namespace obs {

namespace {

// Strips one surrounding pair of quotes, so that an ETag given with or without them compares
// equal. A weak tag such as W/"abc" starts with W and stays as it is.
std::string unquoted(std::string_view etag) {
  if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"') {
    etag = etag.substr(1, etag.size() - 2);
  }
  return std::string(etag);
}

// Whether a Content-Range "bytes first-last/total" names exactly this range of this object.
bool rangeMatches(std::string_view header, uint64_t first, uint64_t last, uint64_t total) {
  // The comparison is by exact text: first 0, last 1023 and total 5000 accept only "bytes
  // 0-1023/5000", so an unknown total ("*") is refused.
  const std::string expected =
      "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(total);
  return header == expected;
}

// Runs one download in stages: prepare, readObjectProperties, then transfer. The worker threads
// share _fd, each writing at its own part's offset, and share _current, which they change only
// under _checkpointMutex. The pointers given to the constructor are kept as they are, so what they
// point to must last until run returns.
class RangedDownload : public TransferJob {
 public:
  RangedDownload(const obs_options* options, const char* key, const char* versionId,
                 const obs_get_conditions* conditions, const obs_encryption_params* encryption,
                 const obs_download_file_configuration* config,
                 const obs_download_file_response_handler& handler, void* callbackData)
      : TransferJob(handler.response_handler, handler.progress_callback, callbackData,
                    config != nullptr ? config->pause_flag : nullptr),
        _options(options),
        _keyText(key),
        _versionIdText(versionId),
        _conditions(conditions),
        _encryption(encryption),
        _config(config),
        _handler(handler) {}

  ~RangedDownload() override {
    // Closes the file on the paths that never reached putInPlace, which sets _fd to -1 after
    // closing it.
    if (_fd >= 0) close(_fd);
  }

  void run() { execute("Download succeeded", _handler.download_file_callback); }

 private:
  void start() override {
    if (prepare() && readObjectProperties()) transfer();
  }

  bool prepare() {
    if (_config == nullptr) {
      _run.fail(OBS_STATUS_INVALID_ARGUMENT, "The download lacks its configuration");
      return false;
    }
    if (!setUp(_options, _keyText, _config->download_file, _encryption)) return false;
    if (_versionIdText != nullptr) _versionId = _versionIdText;
    // The temporary file lies in the target's own folder, so the final rename stays within one
    // directory and replaces the target in one step.
    _tempPath = _path + ".obsdownload";
    return true;
  }

  sigv4::Pairs objectQuery() const {
    sigv4::Pairs query;
    if (!_versionId.empty()) query.emplace_back("versionId", _versionId);
    return query;
  }

  // Learns the size and ETag that the rest depends on: the size fixes the parts and the file's
  // length, the ETag ties each part to the same object.
  bool readObjectProperties() {
    HttpSession session;
    HttpRequest request("HEAD", _key, objectQuery(), emptyPayloadHash());
    stopWithTransfer(request);
    HttpReply reply = session.perform(_target, request);
    if (!_run.acceptReply(reply)) return false;
    if (!reply.ok()) {
      // Without an HTTP code there was no refusal by the service to explain, so no second request
      // is sent.
      if (reply.httpCode != 0) explainRefusal(session, reply);
      _run.fail(reply.status,
                reply.httpCode != 0
                    ? "The object could not be read (HTTP " + std::to_string(reply.httpCode) + ")"
                    : std::string("The object could not be read"),
                &reply);
      return false;
    }
    if (!reply.hasContentLength) {
      _run.fail(OBS_STATUS_BAD_RESPONSE, "The service did not tell the object's size");
      return false;
    }
    _objectSize = reply.contentLength;
    _objectEtag = reply.etag;
    const char* wanted = _conditions != nullptr ? _conditions->if_match_etag : nullptr;
    // A null or empty condition accepts any object; otherwise the tags are compared without their
    // quotes.
    if (wanted != nullptr && *wanted != '\0' && unquoted(wanted) != unquoted(_objectEtag)) {
      _run.fail(OBS_STATUS_PRECONDITION_FAILED, "The object is not the version asked for");
      return false;
    }
    _partSize = downloadPartSize(_config->part_size, _objectSize);
    _run.planParts(_objectSize, _partSize);
    return true;
  }

  // A refused HEAD carries no body, so it cannot say why: the same read as a GET of the first
  // byte brings the service's own error code and text, which then stand for the refusal
  // (a 404 may mean a missing key or a missing bucket, a 403 a refused or an unknown key).
  void explainRefusal(HttpSession& session, HttpReply& refused) {
    HttpRequest request("GET", _key, objectQuery(), emptyPayloadHash());
    request.headers.emplace_back("Range", "bytes=0-0");
    stopWithTransfer(request);
    HttpReply answer = session.perform(_target, request);
    if (!_run.acceptReply(answer)) return;
    // Replaces the HEAD's reply only when the GET was refused with the same code and names an
    // error. A GET that succeeds or fails otherwise leaves the first refusal as the one reported.
    if (answer.httpCode == refused.httpCode && !answer.ok() && !answer.errorCode.empty()) {
      refused = std::move(answer);
    }
  }

  void transfer() {
    // Filled before the checkpoint is read, because resumeFromCheckpoint compares the saved record
    // with it and startTempFile saves it with no parts yet.
    _current = {_target.host, _target.bucket, _key,        _versionId, _path,
                _tempPath,    _objectSize,    _objectEtag, _partSize,  {}};
    CheckpointFile checkpoint(
        _config->enable_checkpoint != 0, _config->checkpoint_file,
        defaultCheckpointPath("download", _target.host, _target.bucket, _key, _path));
    // Points to a local, so it is valid only until this method returns; runParts joins its threads
    // before that.
    _checkpoint = &checkpoint;
    if (!resumeFromCheckpoint() && !startTempFile()) return;
    // An empty object has no byte to ask for: with start 0 and size 0, downloadPart's last byte
    // would wrap round to the largest uint64_t. Its only work is putting the empty file in place.
    if (_objectSize == 0) _run.markAlreadyDone(0);

    runParts(_run, transferTasks(_config->task_num), _run.pendingParts(),
             [this](int index, HttpSession& session, size_t slot) {
               downloadPart(index, session, slot);
             });

    const obs_status status = _run.status();
    if (status == OBS_STATUS_OK) {
      putInPlace();
    }
    // The status is read again because putInPlace may have failed. In that case an active
    // checkpoint and the temporary file both stay, so the next run can take up the finished parts.
    if (_run.status() == OBS_STATUS_OK) {
      checkpoint.remove();
    } else if (status == OBS_STATUS_PRECONDITION_FAILED || !checkpoint.active()) {
      checkpoint.remove();  // the object changed, or nothing could resume: start over next time
      unlink(_tempPath.c_str());
    }
  }

  // Takes up an earlier download only if its record matches this one and the temporary file still
  // has the object's full length. On success _fd is open and the saved parts are marked done;
  // otherwise the record is removed and the caller starts afresh.
  bool resumeFromCheckpoint() {
    const std::optional<std::string> text = _checkpoint->read();
    if (!text) return false;
    const std::optional<DownloadCheckpoint> saved = decodeDownloadCheckpoint(*text);
    struct stat info {};
    const bool fits = saved && saved->sameDownload(_current) &&
                      (saved->parts.empty() || *saved->parts.rbegin() <= _run.partCount()) &&
                      stat(_tempPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                      static_cast<uint64_t>(info.st_size) == _objectSize;
    if (fits) _fd = open(_tempPath.c_str(), O_RDWR | O_CLOEXEC);
    if (!fits || _fd < 0) {
      // The temporary file is deleted only when the saved record names it as its own.
      if (saved && saved->tempFile == _tempPath) unlink(_tempPath.c_str());
      _checkpoint->remove();
      return false;
    }
    for (int number : saved->parts) {
      // Carried over into _current, or the next save would forget the parts finished earlier. Part
      // numbers start at 1 and run indexes at 0, so part 5 is index 4.
      _current.parts.insert(number);
      _run.markAlreadyDone(number - 1);
    }
    return true;
  }

  bool startTempFile() {
    _fd = open(_tempPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // The full length is set at once, so parts can be written at their offsets in any order. It
    // also means the file's size says nothing about which parts have arrived; only the checkpoint
    // does.
    if (_fd < 0 || ftruncate(_fd, static_cast<off_t>(_objectSize)) != 0) {
      _run.fail(OBS_STATUS_WRITE_FILE_FAILED,
                std::string("Cannot write the local file (") + std::strerror(errno) + ")");
      return false;
    }
    // Saved before the first part, so that a run cut short early already leaves a record naming
    // the temporary file.
    _checkpoint->save(encodeCheckpoint(_current));
    return true;
  }

  void downloadPart(int index, HttpSession& session, size_t slot) {
    const obs_file_part_info part = _run.part(index);
    const std::string label = "Part " + std::to_string(part.part_num);
    // A Range's last byte is inclusive: start 1000 with size 500 asks for "bytes=1000-1499".
    const uint64_t last = part.start_byte + part.part_size - 1;
    HttpRequest request("GET", _key, objectQuery(), emptyPayloadHash());
    request.headers.emplace_back(
        "Range", "bytes=" + std::to_string(part.start_byte) + "-" + std::to_string(last));
    // Makes the service refuse the part if the object has changed since the HEAD, so that bytes of
    // two versions never mix in one file.
    if (!_objectEtag.empty()) request.headers.emplace_back("If-Match", _objectEtag);
    request.sinkFd = _fd;
    request.sinkOffset = part.start_byte;
    request.sinkLength = part.part_size;
    request.onProgress = [this, slot](uint64_t received) {
      _run.partMoving(slot, received);
      return !_run.stopping();
    };
    const HttpReply reply = session.perform(_target, request);
    if (!settlePartReply(slot, index, reply, label + " could not be downloaded")) return;
    // A 200 carries the whole object, so it fits only when this part is the whole object. Any
    // other part needs a 206 whose Content-Range names exactly the bytes asked for.
    const bool whole = reply.httpCode == 200 && part.part_size == _objectSize;
    const bool ranged = reply.httpCode == 206 &&
                        rangeMatches(reply.contentRange, part.start_byte, last, _objectSize);
    if ((!whole && !ranged) || reply.bytesWritten != part.part_size) {
      _run.partStopped(slot, index, true);
      _run.fail(OBS_STATUS_BAD_RESPONSE,
                label + " did not arrive as asked (the object may have changed)");
      return;
    }
    {
      // The lock covers both the insertion and the save, so a record with fewer parts cannot
      // overwrite a newer one. A part is recorded only after its range and byte count have been
      // checked.
      std::lock_guard lock(_checkpointMutex);
      _current.parts.insert(part.part_num);
      _checkpoint->save(encodeCheckpoint(_current));
    }
    _run.partSucceeded(slot, index);
  }

  void putInPlace() {
    // Flushed before the rename, so that the target's name does not come to stand for data that
    // has not reached the disk.
    const bool synced = fsync(_fd) == 0;
    // Kept because close may change errno; the message uses it when fsync failed, and the rename's
    // own errno otherwise.
    const int error = errno;
    close(_fd);
    _fd = -1;
    if (!synced || rename(_tempPath.c_str(), _path.c_str()) != 0) {
      _run.fail(OBS_STATUS_WRITE_FILE_FAILED, std::string("Cannot write the local file (") +
                                                  std::strerror(synced ? errno : error) + ")");
    }
  }

  const obs_options* _options;
  const char* _keyText;
  const char* _versionIdText;
  const obs_get_conditions* _conditions;
  const obs_encryption_params* _encryption;
  const obs_download_file_configuration* _config;
  obs_download_file_response_handler _handler;

  std::string _versionId;
  std::string _tempPath;
  uint64_t _objectSize = 0;
  std::string _objectEtag;
  uint64_t _partSize = 0;
  int _fd = -1;
  CheckpointFile* _checkpoint = nullptr;
  std::mutex _checkpointMutex;
  DownloadCheckpoint _current;
};

}  // namespace

}  // namespace obs

extern "C" void download_file(const obs_options* options, const char* key, const char* version_id,
                              const obs_get_conditions* get_conditions,
                              const obs_encryption_params* encryption,
                              const obs_download_file_configuration* download_config,
                              const obs_download_file_response_handler* handler,
                              void* callback_data) {
  // Without a handler there is no callback to report to, so nothing is started.
  if (handler == nullptr) return;
  obs::RangedDownload(options, key, version_id, get_conditions, encryption, download_config,
                      *handler, callback_data)
      .run();
}
