#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// One request as the server received it.
struct S3Request {
  std::string method;
  std::string path;                            // raw, as sent
  std::map<std::string, std::string> query;    // decoded
  std::map<std::string, std::string> headers;  // names in lower case

  bool hasQuery(const std::string& name) const { return query.count(name) != 0; }
};

// An S3-compatible server (s3rver from npm) on a free loopback port with a fresh data folder and
// the given buckets, for one test; stopped and its folder removed when the object goes, and
// ended with the test process however that ends. It accepts any signature from the access key
// "S3RVER".
class S3Server {
 public:
  explicit S3Server(std::vector<std::string> buckets = {"test-bucket"});
  ~S3Server();
  S3Server(const S3Server&) = delete;
  S3Server& operator=(const S3Server&) = delete;

  static constexpr const char* kAccessKey = "S3RVER";
  static constexpr const char* kSecretKey = "S3RVER";

  uint16_t port() const { return _port; }

  // Kills the server the way a crash or a pulled cable would (SIGKILL), keeping what it stored;
  // start() brings it back on the same port with the same data (multipart uploads included).
  void stop();
  void start();
  std::string host() const;  // "127.0.0.1:<port>"

  // Every request received so far, in arrival order; journal(n) leaves out the first n.
  std::vector<S3Request> journal(size_t first = 0) const;
  // Holds part uploads with these numbers, or ranged reads starting at these bytes, until
  // release(); released requests are answered 503.
  void holdUploadParts(const std::vector<int>& partNumbers);
  void holdRangesFrom(const std::vector<uint64_t>& firstBytes);
  int heldCount() const;
  void release();
  // Sends the bodies of ranged reads starting at these bytes `bytesEach` bytes at a time (a byte
  // unless told), `every` apart, as a store or a path that never lets a read end, or one that is
  // merely slow; for as long as the server runs.
  void trickleRangesFrom(const std::vector<uint64_t>& firstBytes, std::chrono::milliseconds every,
                         size_t bytesEach = 1);

  // Answers the completions of multipart uploads `duration` late: the upload is stored at once,
  // but the answer comes after `duration` of nothing at all, or (`blankEvery` above 0) after a
  // blank at once and then one every `blankEvery` for `duration`, the reply's head sent with the
  // first; for as long as the server runs.
  void answerCompletionsLate(std::chrono::milliseconds duration,
                             std::chrono::milliseconds blankEvery);

  // Never answers part uploads with these numbers, ranged reads starting at these bytes, or the
  // completions of multipart uploads, as a store that works on them for ever: once it has read
  // the request, it keeps the connection open with an interim "102 Processing" (processing), or
  // with a "200" head and a blank (blanks), or it sends a head of the status asked for and then
  // `bytesEach` bytes of a document that never ends (document), at once and then every `every`;
  // for as long as the server runs. The last call's requests are the only ones so answered.
  enum class EndlessAnswer { processing, blanks, document };
  struct Endless {
    EndlessAnswer answer;
    std::chrono::milliseconds every;
    int status = 200;      // a document's
    size_t bytesEach = 1;  // of a document
  };
  void answerPartsEndlessly(const std::vector<int>& partNumbers, const Endless& endless);
  void answerRangesEndlessly(const std::vector<uint64_t>& firstBytes, const Endless& endless);
  void answerCompletionsEndlessly(const Endless& endless);
  void answerPartsEndlessly(const std::vector<int>& partNumbers, EndlessAnswer answer,
                            std::chrono::milliseconds every) {
    answerPartsEndlessly(partNumbers, Endless{answer, every});
  }
  void answerRangesEndlessly(const std::vector<uint64_t>& firstBytes, EndlessAnswer answer,
                             std::chrono::milliseconds every) {
    answerRangesEndlessly(firstBytes, Endless{answer, every});
  }

  // Refuses ranged reads starting at these bytes with an error of `status` whose document names
  // `code` and is padded to exactly `length` bytes (at least 200), sent whole; for as long as the
  // server runs.
  void refuseRangesFrom(const std::vector<uint64_t>& firstBytes, int status,
                        const std::string& code, size_t length);

  // Aborts a multipart upload as S3's AbortMultipartUpload does: its parts are gone and the
  // server answers NoSuchUpload for it from then on. False when the server did not know it.
  bool abortUpload(const std::string& bucket, const std::string& key,
                   const std::string& uploadId) const;

  // The stored object's bytes (plain GET), or nothing when it does not exist.
  std::optional<std::string> object(const std::string& bucket, const std::string& key) const;

 private:
  std::string control(const std::string& method, const std::string& pathAndQuery) const;
  // The plain URL of an object, its key escaped but for the slashes.
  std::string objectUrl(const std::string& bucket, const std::string& key) const;
  void launch();

  std::string _root;
  std::vector<std::string> _buckets;
  pid_t _pid = -1;
  uint16_t _port = 0;
};

// A free TCP port on the loopback interface with nothing listening on it (bound, then closed).
uint16_t closedLoopbackPort();

}  // namespace test_support
