#pragma once

// One signed request to the storage service over a reusable libcurl handle.

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "obs_sdk.h"
#include "s3_target.h"
#include "sigv4.h"

namespace obs {

struct HttpRequest {
  HttpRequest(std::string method, std::string key, sigv4::Pairs query, std::string payloadHash)
      : method(std::move(method)),
        key(std::move(key)),
        query(std::move(query)),
        payloadHash(std::move(payloadHash)) {}

  std::string method;       // GET, HEAD, PUT, POST or DELETE
  std::string key;          // object key, raw
  sigv4::Pairs query;       // raw
  sigv4::Pairs headers;     // extra headers, all signed
  std::string payloadHash;  // hex SHA-256 of the body
  std::string body;         // sent as is unless bodyFd is set
  // Body streamed from a byte range of a file.
  int bodyFd = -1;
  uint64_t bodyOffset = 0;
  uint64_t bodyLength = 0;
  // A successful reply's body written at an offset of a file, at most sinkLength bytes.
  int sinkFd = -1;
  uint64_t sinkOffset = 0;
  uint64_t sinkLength = 0;
  // Body bytes moved so far in this request; returning false cancels it.
  std::function<bool(uint64_t)> onProgress;
};

struct HttpReply {
  obs_status status = OBS_STATUS_OK;
  long httpCode = 0;         // the final reply's code; 0 when there was none
  std::string errorCode;     // the service's error code, when it sent one
  std::string errorMessage;  // the service's or the transport's text
  std::string requestId;
  std::string etag;
  std::string contentRange;
  uint64_t contentLength = 0;
  bool hasContentLength = false;
  uint64_t bytesWritten = 0;  // into the sink
  std::string body;           // the reply's body when it was not sunk (capped)
  bool cancelled = false;

  bool ok() const { return status == OBS_STATUS_OK; }
};

class HttpSession {
 public:
  HttpSession();
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  HttpReply perform(const S3Target& target, const HttpRequest& request);

 private:
  CURL* _curl;
};

// The URL of a request: scheme, Host header, encoded path and canonical query.
std::string requestUrl(const S3Target& target, const HttpRequest& request);

}  // namespace obs
