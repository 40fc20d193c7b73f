#pragma once

// The loopback stand-in of the hosting service for the demo run: every route of the client's
// API modules, over a state kept for the run. Unknown routes answer 404 and are logged on
// standard error.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "demo_state.h"
#include "fake_service.h"

namespace demo_service {

class DemoService {
 public:
  // Handlers run with the state locked; they return the whole answer body.
  using Handler = std::function<Json(State&, const Call&)>;
  enum class Access { open, session };

  explicit DemoService(State state);
  ~DemoService();
  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  int start();
  void stop();
  std::string baseUrl() const { return _server.baseUrl(); }

  // Every method and path of the API served, in the order registered (the pictures aside).
  const std::vector<std::pair<std::string, std::string>>& routes() const { return _routes; }
  // Hands every API answer, as sent, to the watcher with the route's method and path (for a
  // path that carries a value, the route's fixed part): the contract checks of the tests read
  // them. Called with the state locked; set before start().
  using Watcher =
      std::function<void(const std::string& method, const std::string& route, const Json& answer)>;
  void watchAnswers(Watcher watcher) { _watcher = std::move(watcher); }
  // The pod simulator entries ({"pods":[...]}) of the phones it serves.
  Json podDirectory();
  // Takes the pod tokens of a directory written earlier, by pod id.
  void usePodTokens(const Json& directory);
  void setPodPort(int port);

  void add(const std::string& method, const std::string& path, Access access, Handler handler);

 private:
  fake_service::Reply answer(const fake_service::RecordedRequest& request, Access access,
                             const std::string& route, const Handler& handler);
  void servePictures();
  // The phones in a restart when the service starts go down in the pod simulator at once.
  void restartSeededPods();

  // The service's own clock while it runs: orders whose payment time has come are paid
  // whether or not a client asks for their state (the payment provider's side), and phone
  // restarts whose time has come are passed on to the pod simulator.
  void runClock();

  fake_service::FakeService _server;
  std::mutex _mutex;
  State _state;
  std::vector<std::pair<std::string, std::string>> _routes;
  Watcher _watcher;
  std::condition_variable _wake;
  bool _stopping = false;
  std::thread _clock;
};

// Route groups, one file each.
void addUserRoutes(DemoService& service);
void addDeviceRoutes(DemoService& service);
void addDeviceOperationRoutes(DemoService& service);
void addAuthorisationRoutes(DemoService& service);
void addCommerceRoutes(DemoService& service);
void addCloudRoutes(DemoService& service);

// Delivers every order whose payment time has come (the phones bought, the time renewed).
void settlePayments(State& state);

// The account a session token belongs to, or none.
Account* sessionAccount(State& state, const Call& call);

}  // namespace demo_service
