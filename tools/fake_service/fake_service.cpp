/*
 * Runs an HTTP or HTTPS server on a loopback port in its own thread and answers from a table of
 * handlers. Each request is converted from httplib's form and passed to serve, which records it,
 * wakes waiting callers and picks the handler by method and path, then the fallback, then a 404.
 * Routes, recorded requests and the stop flag are shared between caller and server threads under
 * one mutex, which is released while a handler runs. One condition variable serves both
 * waitForRequests and replies that hang until stop. The port is known only after start.
 */
#include "fake_service.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "test_certificate.h"

namespace fake_service {

namespace {

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts matter since tolower is undefined for negative char values.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// An empty result can also mean a header sent with an empty value; hasHeader tells the two apart.
std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringCase(key, name)) return value;
  }
  return {};
}

bool RecordedRequest::hasHeader(const std::string& name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return equalsIgnoringCase(header.first, name); });
}

// dump throws on strings that are not valid UTF-8, so such a body fails here and not while a
// request is served.
Reply Reply::json(const nlohmann::ordered_json& body, int status) {
  Reply reply;
  reply.status = status;
  reply.body = body.dump();
  return reply;
}

Reply Reply::envelope(int code, const nlohmann::ordered_json& data, const std::string& msg) {
  return json({{"code", code}, {"msg", msg}, {"data", data}});
}

Reply Reply::redirect(const std::string& location, int status) {
  Reply reply;
  reply.status = status;
  // With body and type both empty, the handler in the constructor sets no content at all.
  reply.contentType.clear();
  reply.headers.emplace_back("Location", location);
  return reply;
}

// Only marks the reply; the waiting happens in serve and occupies a server worker until stop.
Reply Reply::hang() {
  Reply reply;
  reply.neverAnswer = true;
  return reply;
}

FakeService::FakeService() : FakeService(Options{}) {}

FakeService::FakeService(Options options) : _options(options) {
  if (_options.tls) {
    const TestCertificate material;
    // Copied now, because the certificate object is gone at the end of this block.
    _certificatePem = material.pem();
    // The server takes its own references to the key and the certificate.
    _server = std::make_unique<httplib::SSLServer>(material.certificate(), material.key());
  } else {
    _server = std::make_unique<httplib::Server>();
  }
  // The handler holds `this`, so the service must stay at one address while the server lives;
  // copying is deleted.
  const auto handler = [this](const httplib::Request& in, httplib::Response& out) {
    RecordedRequest request;
    request.method = in.method;
    request.target = in.target;
    const auto question = in.target.find('?');
    // Without "?" the position is npos and substr returns the whole target. "/a?b=1" gives path
    // "/a" and query "b=1".
    request.path = in.target.substr(0, question);
    request.query = question == std::string::npos ? "" : in.target.substr(question + 1);
    for (const auto& [name, value] : in.headers) {
      // httplib adds these itself; they were not sent by the client.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
          name == "LOCAL_PORT") {
        continue;
      }
      request.headers.emplace_back(name, value);
    }
    request.body = in.body;
    Reply reply;
    serve(request, reply);
    out.status = reply.status;
    for (const auto& [name, value] : reply.headers) out.set_header(name, value);
    // A body whose type was cleared is sent as text/plain.
    if (!reply.body.empty() || !reply.contentType.empty()) {
      out.set_content(reply.body, reply.contentType.empty() ? "text/plain" : reply.contentType);
    }
  };
  // One request per connection: a client's kept-alive connection would otherwise hold stop()
  // for the server's keep-alive time-out.
  _server->set_keep_alive_max_count(1);
  if (_options.workers > 0) {
    _server->new_task_queue = [workers = _options.workers] {
      // httplib takes ownership of the pool and deletes it.
      return new httplib::ThreadPool(std::size_t(workers));
    };
  }
  // The pattern takes in every path, so the choice of route is left to serve and unknown paths are
  // recorded too.
  const std::string any = ".*";
  _server->Get(any, handler);
  _server->Post(any, handler);
  _server->Put(any, handler);
  _server->Delete(any, handler);
  _server->Patch(any, handler);
  _server->Options(any, handler);
}

// A std::thread destroyed while joinable would end the program.
FakeService::~FakeService() { stop(); }

int FakeService::start() {
  _port = _server->bind_to_any_port("127.0.0.1");
  if (_port <= 0) throw std::runtime_error("fake service: cannot bind a loopback port");
  _thread = std::thread([this] { _server->listen_after_bind(); });
  // The socket listens from bind on; connections made before the accept loop runs just queue.
  // The server only honours stop() once its loop runs, so a service stopped at once would
  // otherwise wait in accept for ever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!_server->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return _port;
}

void FakeService::stop() {
  {
    std::lock_guard lock(_mutex);
    // Set and announced before the server is stopped: hanging replies hold workers, and the join
    // below waits for them. The flag stays set. A second call finds no joinable thread and does no
    // harm.
    _stopping = true;
  }
  _changed.notify_all();
  if (_server) _server->stop();
  if (_thread.joinable()) _thread.join();
}

std::string FakeService::baseUrl() const {
  return std::string(_options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port);
}

void FakeService::route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(_mutex);
  _routes[{method, path}] = std::move(handler);
}

void FakeService::reply(const std::string& method, const std::string& path, Reply reply) {
  // The reply is captured by value, so each request gets its own copy.
  route(method, path, [reply](const RecordedRequest&) { return reply; });
}

void FakeService::replyFile(const std::string& method, const std::string& path,
                            const std::string& file) {
  // Read once, at registration: a missing file throws to the caller, and later changes to the file
  // have no effect.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("fake service: no fixture " + file);
  std::ostringstream text;
  text << in.rdbuf();
  Reply answer;
  answer.body = text.str();
  reply(method, path, answer);
}

void FakeService::fallback(Handler handler) {
  std::lock_guard lock(_mutex);
  _fallback = std::move(handler);
}

std::vector<RecordedRequest> FakeService::requests() const {
  std::lock_guard lock(_mutex);
  return _requests;
}

std::size_t FakeService::requestCount() const {
  std::lock_guard lock(_mutex);
  return _requests.size();
}

void FakeService::clearRequests() {
  std::lock_guard lock(_mutex);
  _requests.clear();
}

// Counts all requests since the last clearRequests, not new ones: with two recorded, waiting for
// one more takes a count of 3.
bool FakeService::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(_mutex);
  return _changed.wait_for(lock, timeout, [&] { return _requests.size() >= count; });
}

void FakeService::serve(const RecordedRequest& request, Reply& reply) {
  Handler handler;
  {
    std::lock_guard lock(_mutex);
    _requests.push_back(request);
    const auto found = _routes.find({request.method, request.path});
    // Copied under the lock, so the route can be replaced while this handler runs, and a handler
    // may itself call the service.
    if (found != _routes.end()) handler = found->second;
    if (!handler) handler = _fallback;
  }
  // Comes before the handler runs, so a waiting caller can see the request before it is answered.
  _changed.notify_all();
  if (!handler) {
    reply.status = 404;
    reply.contentType.clear();
    return;
  }
  reply = handler(request);
  if (reply.neverAnswer) {
    std::unique_lock lock(_mutex);
    // The condition also covers a stop that came before the wait began.
    _changed.wait(lock, [this] { return _stopping; });
  }
}

}  // namespace fake_service
