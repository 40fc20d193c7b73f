#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace fake_service {

// One request as the service received it.
struct RecordedRequest {
  std::string method;
  std::string target;  // path and query exactly as sent
  std::string path;    // the target up to "?", not decoded
  std::string query;   // the target after "?", not decoded ("" when none)
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent
  std::string body;

  // The first value of a header (names compared case-insensitively), or "" when absent.
  std::string header(const std::string& name) const;
  bool hasHeader(const std::string& name) const;
};

// What a route answers.
struct Reply {
  int status = 200;
  std::string body;
  // With the charset, as the service sends it; it also keeps the server library from
  // compressing large answers (brotli at its slowest level takes seconds for megabytes).
  std::string contentType = "application/json;charset=UTF-8";
  std::vector<std::pair<std::string, std::string>> headers{};
  bool neverAnswer = false;  // keep the connection open without answering until stop()

  static Reply json(const nlohmann::ordered_json& body, int status = 200);
  // An envelope {"code": code, "msg": msg, "data": data} with HTTP status 200.
  static Reply envelope(int code, const nlohmann::ordered_json& data,
                        const std::string& msg = "success");
  static Reply redirect(const std::string& location, int status = 302);
  static Reply hang();
};

using Handler = std::function<Reply(const RecordedRequest&)>;

// A loopback stand-in of the hosting service's REST API for tests and the demo run: routes
// answered from JSON or handlers, every request recorded. Unknown routes answer 404.
class FakeService {
 public:
  struct Options {
    bool tls = false;  // HTTPS with a self-signed certificate made for this instance
    // Requests answered at once (0: the server library's default): each route that waits holds
    // one.
    int workers = 0;
  };

  FakeService();
  explicit FakeService(Options options);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // Binds 127.0.0.1 on a free port and starts serving; returns the port.
  int start();
  void stop();

  int port() const { return _port; }
  // "http://127.0.0.1:PORT" (or https).
  std::string baseUrl() const;

  // Routes match the method and the raw path (before "?") exactly. A later route for the
  // same method and path replaces the earlier one.
  void route(const std::string& method, const std::string& path, Handler handler);
  void reply(const std::string& method, const std::string& path, Reply reply);
  // Answers with the contents of a JSON fixture file.
  void replyFile(const std::string& method, const std::string& path, const std::string& file);
  // Answers every request that no route matches (instead of the plain 404), for services whose
  // paths carry values or that report what they do not know.
  void fallback(Handler handler);

  std::vector<RecordedRequest> requests() const;
  std::size_t requestCount() const;
  void clearRequests();
  // Waits until at least `count` requests were received; false on time-out.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

  // The self-signed certificate in PEM (tls only), for tests that trust it explicitly.
  const std::string& certificatePem() const { return _certificatePem; }

 private:
  void serve(const RecordedRequest& request, Reply& reply);

  Options _options;
  std::unique_ptr<httplib::Server> _server;
  std::thread _thread;
  int _port = 0;
  std::string _certificatePem;

  mutable std::mutex _mutex;
  mutable std::condition_variable _changed;
  std::map<std::pair<std::string, std::string>, Handler> _routes;
  Handler _fallback;
  std::vector<RecordedRequest> _requests;
  bool _stopping = false;
};

}  // namespace fake_service
