#include "http_exchange.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "minimum_rate.h"
#include "request_pace.h"
#include "s3_xml.h"
#include "status_map.h"
#include "transfer_limits.h"

namespace obs {

namespace {

struct CurlList {
  curl_slist* head = nullptr;
  ~CurlList() { curl_slist_free_all(head); }
  void add(const std::string& line) {
    curl_slist* next = curl_slist_append(head, line.c_str());
    if (next == nullptr) throw std::bad_alloc();
    head = next;
  }
};

// State shared with libcurl's callbacks during one request.
struct Exchange {
  CURL* curl;
  const HttpRequest* request;
  HttpReply* reply;
  RequestPace pace;
  uint64_t sent = 0;  // body bytes handed to libcurl
  int readErrno = 0;
  bool sourceShrank = false;
  int writeErrno = 0;
  bool sinkOverflow = false;
  bool answerTooLong = false;                                 // longer than kLargestAnswerBytes
  RequestPace::Verdict ended = RequestPace::Verdict::goesOn;  // what the pace ended it for
  uint64_t headerBytes = 0;  // of the final reply's head: an interim reply shows no progress
  bool interimHead = false;  // the head coming is an interim reply's (1xx)
  bool answerBegun = false;  // the final reply's content has begun
  bool downloading = false;  // and it is a download's body, sunk into the file
  // The last bytes of the request's head that libcurl has sent, to tell when all of it has gone.
  std::string headTail{};
  bool headSent = false;

  // The bytes the request's body has when all of it has gone.
  uint64_t bodyBytes() const {
    if (request->method == "POST") return request->body.size();
    if (request->method == "PUT" && request->bodyFd >= 0) return request->bodyLength;
    return 0;
  }

  // Whether the whole request has gone: its body, which follows its head, or, without one, its
  // head.
  bool requestGone(uint64_t uploaded) const {
    const uint64_t body = bodyBytes();
    return body > 0 ? uploaded >= body : headSent;
  }

  RequestPace::Stage stage(uint64_t uploaded) const {
    using Stage = RequestPace::Stage;
    if (answerBegun) return downloading ? Stage::downloading : Stage::answering;
    return requestGone(uploaded) ? Stage::waiting : Stage::sending;
  }
};

bool isKeepAliveBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                           text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// Whether a status line ("HTTP/1.1 102 Processing") is an interim reply's.
bool isInterimStatus(std::string_view line) {
  const size_t space = line.find(' ');
  return space != std::string_view::npos && space + 1 < line.size() && line[space + 1] == '1';
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  HttpReply& reply = *exchange->reply;
  if (startsWithNoCase(line, "HTTP/")) exchange->interimHead = isInterimStatus(line);
  // An interim reply tells nothing of the work, however often it comes: it keeps no request
  // going that stalled, nor ends the wait for the answer.
  if (!exchange->interimHead) exchange->headerBytes += line.size();
  if (trimmed(line).empty()) return line.size();  // the blank line that ends a head
  if (startsWithNoCase(line, "HTTP/")) {          // a new status line: an interim reply came first
    reply.etag.clear();
    reply.requestId.clear();
    reply.contentRange.clear();
    reply.contentLength = 0;
    reply.hasContentLength = false;
    return line.size();
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return line.size();
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = trimmed(line.substr(colon + 1));
  auto is = [&](std::string_view wanted) {
    return name.size() == wanted.size() && startsWithNoCase(name, wanted);
  };
  if (is("ETag")) {
    reply.etag = value;
  } else if (is("x-amz-request-id") || is("x-obs-request-id")) {
    reply.requestId = value;
  } else if (is("Content-Range")) {
    reply.contentRange = value;
  } else if (is("Content-Length")) {
    uint64_t length = 0;
    bool valid = !value.empty();
    for (char c : value) {
      if (c < '0' || c > '9' || length > (UINT64_MAX - 9) / 10) {
        valid = false;
        break;
      }
      length = length * 10 + static_cast<uint64_t>(c - '0');
    }
    reply.contentLength = valid ? length : 0;
    reply.hasContentLength = valid;
  }
  return line.size();
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  long code = 0;
  curl_easy_getinfo(exchange->curl, CURLINFO_RESPONSE_CODE, &code);
  const HttpRequest& request = *exchange->request;
  HttpReply& reply = *exchange->reply;
  const bool sunk = request.sinkFd >= 0 && code >= 200 && code < 300;
  // Blanks before a document are the store's way of keeping the connection open while it works
  // (S3 sends them before a completion's answer): the answer proper begins after them. A file's
  // bytes are its bytes, blanks or not.
  if (!exchange->answerBegun) {
    exchange->answerBegun =
        sunk || std::any_of(data, data + bytes, [](char c) { return !isKeepAliveBlank(c); });
    exchange->downloading = sunk;
  }
  if (sunk) {
    if (reply.bytesWritten + bytes > request.sinkLength) {
      exchange->sinkOverflow = true;
      return 0;
    }
    size_t done = 0;
    while (done < bytes) {
      const ssize_t n = pwrite(request.sinkFd, data + done, bytes - done,
                               static_cast<off_t>(request.sinkOffset + reply.bytesWritten + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        exchange->writeErrno = n < 0 ? errno : EIO;
        return 0;
      }
      done += static_cast<size_t>(n);
    }
    reply.bytesWritten += bytes;
    return bytes;
  }
  // A document, or an error in place of a download's body: a store that sends more than any of
  // them takes is not answering.
  if (bytes > kLargestAnswerBytes - reply.body.size()) {
    exchange->answerTooLong = true;
    return 0;
  }
  reply.body.append(data, bytes);
  return bytes;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const HttpRequest& request = *exchange->request;
  const uint64_t remaining = request.bodyLength - exchange->sent;
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(remaining, size * count));
  if (wanted == 0) return 0;
  while (true) {
    const ssize_t n = pread(request.bodyFd, buffer, wanted,
                            static_cast<off_t>(request.bodyOffset + exchange->sent));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      exchange->readErrno = errno;
      return CURL_READFUNC_ABORT;
    }
    if (n == 0) {  // the file got shorter while it was being sent
      exchange->sourceShrank = true;
      return CURL_READFUNC_ABORT;
    }
    exchange->sent += static_cast<uint64_t>(n);
    return static_cast<size_t>(n);
  }
}

int onSeek(void* user, curl_off_t offset, int origin) {
  auto* exchange = static_cast<Exchange*>(user);
  if (origin != SEEK_SET || offset < 0 ||
      static_cast<uint64_t>(offset) > exchange->request->bodyLength) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  exchange->sent = static_cast<uint64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// libcurl's account of what it sent: the request's head comes as header data (its rest, when
// the first write took only part of it, may come as data); a head has gone once what was sent
// ends with the blank line that ends it. Only bodyless requests are asked this.
int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_HEADER_OUT && type != CURLINFO_DATA_OUT) return 0;
  auto* exchange = static_cast<Exchange*>(user);
  constexpr std::string_view kHeadEnd = "\r\n\r\n";
  exchange->headTail.append(data, size);
  if (exchange->headTail.size() > kHeadEnd.size()) {
    exchange->headTail.erase(0, exchange->headTail.size() - kHeadEnd.size());
  }
  exchange->headSent = exchange->headSent || exchange->headTail == kHeadEnd;
  return 0;
}

int onTransferInfo(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto* exchange = static_cast<Exchange*>(user);
  const HttpRequest& request = *exchange->request;
  const auto bytes = [](curl_off_t count) {
    return static_cast<uint64_t>(std::max<curl_off_t>(count, 0));
  };
  if (request.onProgress &&
      !request.onProgress(bytes(request.sinkFd >= 0 ? downloaded : uploaded))) {
    exchange->reply->cancelled = true;
    return 1;
  }
  // A request its caller stops (a pause) has ended above, as stopped: only one that goes on is
  // held to its pace.
  const uint64_t moved = bytes(downloaded) + bytes(uploaded);
  exchange->ended = exchange->pace.turn(moved, moved + exchange->headerBytes,
                                        exchange->stage(bytes(uploaded)), minimumRate().now());
  return exchange->ended == RequestPace::Verdict::goesOn ? 0 : 1;
}

void describeServiceError(HttpReply& reply) {
  if (reply.body.empty()) return;
  if (auto code = xmlElementText(reply.body, "Code")) reply.errorCode = *code;
  if (auto message = xmlElementText(reply.body, "Message")) reply.errorMessage = *message;
  if (reply.requestId.empty()) {
    if (auto id = xmlElementText(reply.body, "RequestId")) reply.requestId = *id;
  }
}

}  // namespace

std::string requestUrl(const S3Target& target, const HttpRequest& request) {
  std::string url = target.scheme + "://" + target.hostHeader() +
                    sigv4::uriEncode(target.objectPath(request.key), true);
  const std::string query = sigv4::canonicalQuery(request.query);
  if (!query.empty()) url += "?" + query;
  return url;
}

HttpSession::HttpSession() : _curl(curl_easy_init()) {
  if (_curl == nullptr) throw std::runtime_error("cannot create an HTTP handle");
}

HttpSession::~HttpSession() { curl_easy_cleanup(_curl); }

HttpReply HttpSession::perform(const S3Target& target, const HttpRequest& request) {
  HttpReply reply;
  Exchange exchange{_curl, &request, &reply,
                    RequestPace(minimumRate(), std::chrono::seconds(target.stallTimeoutSeconds),
                                longestAnswerWait(), minimumRate().now())};
  curl_easy_reset(_curl);

  const std::string date = sigv4::amzDate(std::chrono::system_clock::now());
  sigv4::Request signing{request.method,
                         target.objectPath(request.key),
                         request.query,
                         {{"host", target.hostHeader()},
                          {"x-amz-content-sha256", request.payloadHash},
                          {"x-amz-date", date}},
                         request.payloadHash};
  if (!target.securityToken.empty()) {
    signing.headers.emplace_back("x-amz-security-token", target.securityToken);
  }
  bool hasContentType = false;
  for (const auto& header : request.headers) {
    signing.headers.push_back(header);
    hasContentType = hasContentType || startsWithNoCase(header.first, "content-type");
  }

  CurlList headers;
  for (const auto& [name, value] : signing.headers) headers.add(name + ": " + value);
  headers.add("Authorization: " + sigv4::authorization(signing, date, target.credentials));
  if (!hasContentType) headers.add("Content-Type:");  // no form type on POST

  char errorText[CURL_ERROR_SIZE] = {};
  const std::string url = requestUrl(target, request);
  curl_easy_setopt(_curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(_curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(_curl, CURLOPT_PATH_AS_IS, 1L);  // keys are sent as signed, "../" included
  curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(_curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(_curl, CURLOPT_HTTPHEADER, headers.head);
  curl_easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT, target.connectTimeoutSeconds);
  curl_easy_setopt(_curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(_curl, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(_curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(_curl, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(_curl, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
  curl_easy_setopt(_curl, CURLOPT_XFERINFODATA, &exchange);
  curl_easy_setopt(_curl, CURLOPT_NOPROGRESS, 0L);
  if (exchange.bodyBytes() == 0) {  // nothing else tells when a bodyless request has gone
    curl_easy_setopt(_curl, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(_curl, CURLOPT_DEBUGDATA, &exchange);
    curl_easy_setopt(_curl, CURLOPT_VERBOSE, 1L);
  }

  if (request.method == "HEAD") {
    curl_easy_setopt(_curl, CURLOPT_NOBODY, 1L);
  } else if (request.method == "PUT") {
    curl_easy_setopt(_curl, CURLOPT_UPLOAD, 1L);
    if (request.bodyFd >= 0) {
      curl_easy_setopt(_curl, CURLOPT_READFUNCTION, onRead);
      curl_easy_setopt(_curl, CURLOPT_READDATA, &exchange);
      curl_easy_setopt(_curl, CURLOPT_SEEKFUNCTION, onSeek);
      curl_easy_setopt(_curl, CURLOPT_SEEKDATA, &exchange);
      curl_easy_setopt(_curl, CURLOPT_INFILESIZE_LARGE,
                       static_cast<curl_off_t>(request.bodyLength));
    } else {
      curl_easy_setopt(_curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(0));
    }
  } else if (request.method == "POST") {
    curl_easy_setopt(_curl, CURLOPT_POST, 1L);
    curl_easy_setopt(_curl, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
  } else if (request.method != "GET") {
    curl_easy_setopt(_curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  const CURLcode result = curl_easy_perform(_curl);
  curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &reply.httpCode);
  // An interim reply ("100 Continue" before a part's body) is not the service's answer: a
  // request cut off after it got none.
  if (reply.httpCode < 200) reply.httpCode = 0;

  if (reply.cancelled) {
    reply.status = OBS_STATUS_PAUSED;
    reply.errorMessage = "Cancelled";
  } else if (exchange.ended != RequestPace::Verdict::goesOn) {
    reply.status = OBS_STATUS_TIMEOUT;
    reply.errorMessage = exchange.pace.failureText(exchange.ended);
  } else if (exchange.readErrno != 0 || exchange.sourceShrank) {
    reply.status = OBS_STATUS_READ_FILE_FAILED;
    reply.errorMessage = exchange.sourceShrank ? "The local file got shorter while being sent"
                                               : std::strerror(exchange.readErrno);
  } else if (exchange.writeErrno != 0) {
    reply.status = OBS_STATUS_WRITE_FILE_FAILED;
    reply.errorMessage = std::strerror(exchange.writeErrno);
  } else if (exchange.sinkOverflow) {
    reply.status = OBS_STATUS_BAD_RESPONSE;
    reply.errorMessage = "The reply is longer than the requested range";
  } else if (exchange.answerTooLong) {
    reply.status = OBS_STATUS_BAD_RESPONSE;
    reply.errorMessage =
        "The answer is longer than " + std::to_string(kLargestAnswerBytes) + " bytes";
  } else if (result != CURLE_OK) {
    reply.status = statusOfTransport(result);
    reply.errorMessage = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
  } else {
    if (reply.httpCode < 200 || reply.httpCode >= 300) describeServiceError(reply);
    reply.status = statusOfReply(reply.httpCode, reply.errorCode);
    if (!reply.ok() && reply.errorMessage.empty()) {
      reply.errorMessage = "HTTP status " + std::to_string(reply.httpCode);
    }
  }
  return reply;
}

}  // namespace obs
