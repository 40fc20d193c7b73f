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

  // Every method and path served, in the order registered.
  const std::vector<std::pair<std::string, std::string>>& routes() const { return _routes; }
  // The pod simulator entries ({"pods":[...]}) of the phones it serves.
  Json podDirectory();
  // Takes the pod tokens of a directory written earlier, by pod id.
  void usePodTokens(const Json& directory);
  void setPodPort(int port);

  void add(const std::string& method, const std::string& path, Access access, Handler handler);

 private:
  fake_service::Reply answer(const fake_service::RecordedRequest& request, Access access,
                             const Handler& handler);

  // The payment provider's side: orders whose payment time has come are paid while the service
  // runs, whether or not a client asks for their state.
  void collectPayments();

  fake_service::FakeService _server;
  std::mutex _mutex;
  State _state;
  std::vector<std::pair<std::string, std::string>> _routes;
  std::condition_variable _wake;
  bool _stopping = false;
  std::thread _payments;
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
