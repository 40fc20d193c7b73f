/*
 * Runs an S3 server under node as a child process and drives it over loopback HTTP. launch() sends
 * the child's output to a log and polls that log for the port, from which the later URLs are
 * built. The methods that hold, slow down or refuse requests turn their arguments into a query on
 * a /__fixture/ path and send it through control(), which throws unless the answer is 200. Object
 * reads and upload aborts go to plain bucket URLs and judge the status themselves.
 */
#include "s3_server.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tied_child.h"

namespace test_support {

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// libcurl may deliver a body in several pieces, so each is appended; returning a count other than
// the bytes handed in would make the transfer fail.
size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// A plain (unsigned) request on loopback: status code and body.
std::pair<long, std::string> plainRequest(const std::string& method, const std::string& url) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) throw std::runtime_error("curl_easy_init failed");
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  // The custom method above changes only the verb; the empty field data makes libcurl send a real
  // POST with a body of length 0.
  if (method == "POST") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
  const CURLcode result = curl_easy_perform(curl);
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  curl_easy_cleanup(curl);
  // Throws only when the transfer itself failed. An HTTP error status still comes back as a normal
  // result, for the caller to judge.
  if (result != CURLE_OK) throw std::runtime_error(std::string("request failed: ") + url);
  return {code, body};
}

// node as the program's PATH found it at start: a test may narrow PATH for the code it tests.
std::string nodeOnPath() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty PATH entry stands for the current folder: "/usr/bin::/bin" tries /usr/bin/node,
    // ./node and then /bin/node.
    const std::string candidate = (folder.empty() ? "." : folder) + "/node";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "node";
}
const std::string gNode = nodeOnPath();

// Turns "a%2Fb+c" into "a/b c". A % with fewer than two characters after it is copied as it
// stands.
std::string percentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
  }
  return out;
}

}  // namespace

S3Server::S3Server(std::vector<std::string> buckets) : _buckets(std::move(buckets)) {
  char pattern[] = "/tmp/s3-server-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  _root = pattern;
  std::filesystem::create_directory(_root + "/data");
  // A constructor that throws gets no destructor call, so the folder has to be removed here.
  try {
    launch();
  } catch (...) {
    std::filesystem::remove_all(_root);
    throw;
  }
}

void S3Server::stop() {
  if (_pid <= 0) return;
  kill(_pid, SIGKILL);
  // Reaps the killed child so that no zombie stays behind; the -1 then makes a second stop() do
  // nothing and lets start() launch again.
  waitpid(_pid, nullptr, 0);
  _pid = -1;
}

void S3Server::start() {
  // _port still holds the number from the earlier launch, which is how the server returns to the
  // same address.
  if (_pid <= 0) launch();
}

// Starts node on `_port` (a free one when 0) and waits until it listens.
void S3Server::launch() {
  const std::string data = _root + "/data";
  const std::string log = _root + "/server.log";
  std::vector<std::string> args = {gNode, VEYRA_S3_SERVER_SCRIPT, VEYRA_S3RVER_MODULE, data,
                                   std::to_string(_port)};
  args.insert(args.end(), _buckets.begin(), _buckets.end());
  // Its output and errors go to the log, which its port is read from.
  ChildStart server;
  server.argv = args;
  // Truncation matters on a restart: the earlier launch's "listening" line would otherwise be
  // found at once, before the new server is ready.
  server.output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  server.error = server.output;
  _pid = server.output >= 0 ? startTiedChild(server) : -1;
  if (server.output >= 0) ::close(server.output);
  if (_pid < 0) throw std::runtime_error("cannot start node");

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = readText(log);
    const size_t at = text.find("listening ");
    // The line end must have arrived too. The log can be read in the middle of a write, when
    // "listening 45" may be only the start of "listening 4568".
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      // Skips the 10 characters of "listening "; stoi stops at the first character after the
      // digits.
      _port = static_cast<uint16_t>(std::stoi(text.substr(at + 10)));
      return;
    }
    int status = 0;
    // With WNOHANG the call gives 0 while the child runs. Its pid means that it has exited and is
    // now reaped, so _pid is cleared at once: a later kill could hit another process that got the
    // same number.
    if (waitpid(_pid, &status, WNOHANG) == _pid) {
      _pid = -1;
      throw std::runtime_error("the S3 server did not start: " + text);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // When the constructor called launch(), no destructor will follow, so the child that never
  // reported a port is ended and reaped here.
  kill(_pid, SIGKILL);
  waitpid(_pid, nullptr, 0);
  _pid = -1;
  throw std::runtime_error("the S3 server did not start in time");
}

S3Server::~S3Server() {
  if (_pid > 0) {
    kill(_pid, SIGTERM);
    // Waits for the child to end before its folder is removed, since it could otherwise still be
    // writing there.
    waitpid(_pid, nullptr, 0);
  }
  std::error_code ignored;
  // The overload with an error code reports a failed removal there instead of throwing from the
  // destructor.
  std::filesystem::remove_all(_root, ignored);
}

std::string S3Server::host() const { return "127.0.0.1:" + std::to_string(_port); }

std::string S3Server::control(const std::string& method, const std::string& pathAndQuery) const {
  const auto [code, body] = plainRequest(method, "http://" + host() + pathAndQuery);
  if (code != 200) throw std::runtime_error("fixture control failed: " + pathAndQuery);
  return body;
}

std::vector<S3Request> S3Server::journal(size_t first) const {
  const nlohmann::json entries = nlohmann::json::parse(control("GET", "/__fixture/journal"));
  std::vector<S3Request> out;
  // The whole journal is fetched on each call and the first entries are skipped here; a `first` at
  // or beyond the end gives an empty list.
  for (size_t i = first; i < entries.size(); ++i) {
    const nlohmann::json& entry = entries[i];
    S3Request request;
    request.method = entry.at("method").get<std::string>();
    const std::string url = entry.at("url").get<std::string>();
    const size_t question = url.find('?');
    request.path = url.substr(0, question);
    if (question != std::string::npos) {
      std::stringstream query(url.substr(question + 1));
      std::string pair;
      // Splits before decoding, so that an escaped & or = inside a value does not cut it.
      // "uploads&partNumber=2" gives uploads an empty value and partNumber "2"; of a repeated name
      // the last value stays.
      while (std::getline(query, pair, '&')) {
        const size_t equals = pair.find('=');
        request.query[percentDecode(pair.substr(0, equals))] =
            equals == std::string::npos ? "" : percentDecode(pair.substr(equals + 1));
      }
    }
    for (const auto& [name, value] : entry.at("headers").items()) {
      if (value.is_string()) request.headers[name] = value.get<std::string>();
    }
    out.push_back(std::move(request));
  }
  return out;
}

void S3Server::holdUploadParts(const std::vector<int>& partNumbers) {
  std::string query = "/__fixture/hold?method=PUT";
  // Repeats the parameter for each number: {1, 3} adds "&partNumber=1&partNumber=3".
  for (int number : partNumbers) query += "&partNumber=" + std::to_string(number);
  control("POST", query);
}

void S3Server::holdRangesFrom(const std::vector<uint64_t>& firstBytes) {
  std::string query = "/__fixture/hold?method=GET";
  for (uint64_t first : firstBytes) query += "&rangeFrom=" + std::to_string(first);
  control("POST", query);
}

int S3Server::heldCount() const {
  return nlohmann::json::parse(control("GET", "/__fixture/held")).at("held").get<int>();
}

void S3Server::release() { control("POST", "/__fixture/release"); }

void S3Server::trickleRangesFrom(const std::vector<uint64_t>& firstBytes,
                                 std::chrono::milliseconds every, size_t bytesEach) {
  std::string query = "/__fixture/trickle?method=GET&interval=" + std::to_string(every.count()) +
                      "&bytes=" + std::to_string(bytesEach);
  for (uint64_t first : firstBytes) query += "&rangeFrom=" + std::to_string(first);
  control("POST", query);
}

void S3Server::answerCompletionsLate(std::chrono::milliseconds duration,
                                     std::chrono::milliseconds blankEvery) {
  control("POST", "/__fixture/late?duration=" + std::to_string(duration.count()) +
                      "&blankEvery=" + std::to_string(blankEvery.count()));
}

namespace {

// Builds the part of the query that the three endless methods share; each of them then appends
// which requests it means.
std::string endlessQuery(const std::string& method, const S3Server::Endless& endless) {
  using EndlessAnswer = S3Server::EndlessAnswer;
  const char* answer = endless.answer == EndlessAnswer::blanks     ? "blanks"
                       : endless.answer == EndlessAnswer::document ? "document"
                                                                   : "processing";
  return "/__fixture/endless?method=" + method + "&answer=" + answer +
         "&every=" + std::to_string(endless.every.count()) +
         "&status=" + std::to_string(endless.status) +
         "&bytes=" + std::to_string(endless.bytesEach);
}

}  // namespace

void S3Server::answerPartsEndlessly(const std::vector<int>& partNumbers, const Endless& endless) {
  std::string query = endlessQuery("PUT", endless);
  for (int number : partNumbers) query += "&partNumber=" + std::to_string(number);
  control("POST", query);
}

void S3Server::answerRangesEndlessly(const std::vector<uint64_t>& firstBytes,
                                     const Endless& endless) {
  std::string query = endlessQuery("GET", endless);
  for (uint64_t first : firstBytes) query += "&rangeFrom=" + std::to_string(first);
  control("POST", query);
}

void S3Server::answerCompletionsEndlessly(const Endless& endless) {
  control("POST", endlessQuery("POST", endless) + "&completion=1");
}

void S3Server::refuseRangesFrom(const std::vector<uint64_t>& firstBytes, int status,
                                const std::string& code, size_t length) {
  std::string query = "/__fixture/sized?method=GET&status=" + std::to_string(status) +
                      "&code=" + code + "&length=" + std::to_string(length);
  for (uint64_t first : firstBytes) query += "&rangeFrom=" + std::to_string(first);
  control("POST", query);
}

std::string S3Server::objectUrl(const std::string& bucket, const std::string& key) const {
  // The escaping covers slashes too, so the loop below puts them back: the key "a b/c" becomes
  // "a%20b%2Fc" and then "a%20b/c". A key that itself contains "%2F" is not changed by this, as
  // its % has been escaped to "%25".
  char* escaped = curl_easy_escape(nullptr, key.c_str(), static_cast<int>(key.size()));
  const std::string path = escaped;
  curl_free(escaped);
  std::string unescapedSlashes;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path.compare(i, 3, "%2F") == 0) {
      unescapedSlashes.push_back('/');
      i += 2;
    } else {
      unescapedSlashes.push_back(path[i]);
    }
  }
  return "http://" + host() + "/" + bucket + "/" + unescapedSlashes;
}

bool S3Server::abortUpload(const std::string& bucket, const std::string& key,
                           const std::string& uploadId) const {
  return plainRequest("DELETE", objectUrl(bucket, key) + "?uploadId=" + uploadId).first == 204;
}

std::optional<std::string> S3Server::object(const std::string& bucket,
                                            const std::string& key) const {
  const auto [code, body] = plainRequest("GET", objectUrl(bucket, key));
  if (code == 404) return std::nullopt;
  // A missing object is an ordinary result, but another status throws, so that a server error is
  // not taken for absence.
  if (code != 200) throw std::runtime_error("cannot read the stored object");
  return body;
}

uint16_t closedLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port in `address` is still 0, which makes bind choose a free one; getsockname then reads
  // back which.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("cannot find a free port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace test_support
