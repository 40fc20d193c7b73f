/*
 * Translates the three kinds of outcome a request can have into the client's own statuses: an HTTP
 * code, an error code named by the service, and a libcurl result. The service's code is preferred
 * over the HTTP code because it is more exact, and anything not listed falls to a general status.
 * A last function turns a status into a fixed text. All of it works on constant tables and
 * switches, without state.
 */
#include "status_map.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

namespace obs {

namespace {

// Indexed by the status value, so the order must follow the enumeration. A name left out would
// leave a null pointer at the end, and one in the wrong place would shift the names after it.
constexpr std::array<const char*, OBS_STATUS_COUNT> kNames = {
    "OK",
    "InvalidArgument",
    "NotInitialized",
    "OpenFileFailed",
    "ReadFileFailed",
    "WriteFileFailed",
    "LocalFileChanged",
    "NameLookupFailed",
    "ConnectionFailed",
    "TlsFailed",
    "Timeout",
    "TransferFailed",
    "BadResponse",
    "Paused",
    "AccessDenied",
    "InvalidAccessKeyId",
    "SignatureDoesNotMatch",
    "NoSuchBucket",
    "NoSuchKey",
    "NoSuchUpload",
    "InvalidPart",
    "EntityTooSmall",
    "InvalidRange",
    "PreconditionFailed",
    "RequestTimeTooSkewed",
    "ServiceUnavailable",
    "ServerError",
    "HttpError",
};

// Service error codes that have a status of their own.
constexpr std::pair<std::string_view, obs_status> kServiceCodes[] = {
    {"AccessDenied", OBS_STATUS_ACCESS_DENIED},
    {"InvalidAccessKeyId", OBS_STATUS_INVALID_ACCESS_KEY_ID},
    {"SignatureDoesNotMatch", OBS_STATUS_SIGNATURE_DOES_NOT_MATCH},
    {"NoSuchBucket", OBS_STATUS_NO_SUCH_BUCKET},
    {"NoSuchKey", OBS_STATUS_NO_SUCH_KEY},
    {"NoSuchUpload", OBS_STATUS_NO_SUCH_UPLOAD},
    {"InvalidPart", OBS_STATUS_INVALID_PART},
    {"InvalidPartOrder", OBS_STATUS_INVALID_PART},
    {"EntityTooSmall", OBS_STATUS_ENTITY_TOO_SMALL},
    {"InvalidRange", OBS_STATUS_INVALID_RANGE},
    {"PreconditionFailed", OBS_STATUS_PRECONDITION_FAILED},
    {"RequestTimeTooSkewed", OBS_STATUS_REQUEST_TIME_TOO_SKEWED},
    {"SlowDown", OBS_STATUS_SERVICE_UNAVAILABLE},
    {"ServiceUnavailable", OBS_STATUS_SERVICE_UNAVAILABLE},
    {"InternalError", OBS_STATUS_SERVER_ERROR},
};

}  // namespace

obs_status statusOfReply(long httpCode, std::string_view errorCode) {
  // A 2xx code alone is not success: S3 can answer the completion of a multipart upload with 200
  // and put an error in the body. Such a reply with "InternalError" becomes
  // OBS_STATUS_SERVER_ERROR below.
  if (httpCode >= 200 && httpCode < 300 && errorCode.empty()) return OBS_STATUS_OK;
  for (const auto& [code, status] : kServiceCodes) {
    if (code == errorCode) return status;
  }
  // Reached when the error code is empty or not in the table. A 404 without a code counts as a
  // missing key, while a 404 with "NoSuchUpload" has been settled above.
  switch (httpCode) {
    case 403:
      return OBS_STATUS_ACCESS_DENIED;
    case 404:
      return OBS_STATUS_NO_SUCH_KEY;
    case 412:
      return OBS_STATUS_PRECONDITION_FAILED;
    case 416:
      return OBS_STATUS_INVALID_RANGE;
    case 503:
      return OBS_STATUS_SERVICE_UNAVAILABLE;
    default:
      // 500 and 502 count as server errors; 400, or a 200 with an unlisted error code, becomes the
      // general HTTP error.
      return httpCode >= 500 ? OBS_STATUS_SERVER_ERROR : OBS_STATUS_HTTP_ERROR;
  }
}

obs_status statusOfTransport(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return OBS_STATUS_OK;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return OBS_STATUS_NAME_LOOKUP_FAILED;
    case CURLE_COULDNT_CONNECT:
      return OBS_STATUS_CONNECTION_FAILED;
    case CURLE_OPERATION_TIMEDOUT:
      return OBS_STATUS_TIMEOUT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return OBS_STATUS_TLS_FAILED;
    // libcurl gives this when the read callback fails, so it concerns the data being sent, and the
    // next case the data being received. Neither is a network failure.
    case CURLE_READ_ERROR:
      return OBS_STATUS_READ_FILE_FAILED;
    case CURLE_WRITE_ERROR:
      return OBS_STATUS_WRITE_FILE_FAILED;
    default:
      return OBS_STATUS_TRANSFER_FAILED;
  }
}

}  // namespace obs

extern "C" const char* obs_get_status_name(obs_status status) {
  // The number as the caller passed it: a C caller may pass any, and reading one outside the
  // enumeration's values through the enumeration type is undefined in C++.
  std::underlying_type_t<obs_status> raw;
  std::memcpy(&raw, &status, sizeof raw);
  // The wide signed type holds negative and large values alike, so one pair of comparisons covers
  // whatever the underlying type is.
  const auto index = static_cast<long long>(raw);
  if (index < 0 || index >= OBS_STATUS_COUNT) return "Unknown";
  // The text is a constant that lives as long as the program; the caller must not free it.
  return obs::kNames[static_cast<size_t>(index)];
}
