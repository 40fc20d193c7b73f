/*
 * Answers API calls from one in-memory state and plays the run's timed events on a separate clock
 * thread. Registered routes and the cancel path of the fallback go through answer(), which locks
 * the state, brings it up to date, checks the session and runs the handler. start() fills in what
 * depends on the server's address before it launches the clock, which settles payments and passes
 * due phone restarts to the pod simulator. One mutex guards the state, and a condition variable
 * wakes the clock early for new restarts or for stopping.
 */
#include "demo_service.h"

#include <algorithm>
#include <iostream>

#include "demo_data.h"
#include "demo_pictures.h"
#include "pod_control.h"

namespace demo_service {

namespace {

// A call without a live session. Only a session that a later log-in replaced gets the
// forced-offline envelope (a data map: the client logs out and shows its offline notice); no
// token, or one this run never gave out (a remembered log-in of an earlier run), gets data null,
// which the client takes as an expired session without a notice.
Json offline(const State& state, const Call& call) {
  Json data = nullptr;
  if (!call.token.empty() && state.replacedSessions.contains(call.token)) {
    data = Json{{"outType", 1}, {"clientType", 5}, {"deviceName", "另一台电脑"}};
  }
  return Json{{"code", 401}, {"msg", "登录已失效，请重新登录"}, {"data", data}};
}

// Ends in a slash so that what follows it in the path is the order id alone.
const std::string kCancelPrefix = "/api/order/cancel/";

}  // namespace

// Does no locking itself: the caller holds the state's lock, as answer() does.
Account* sessionAccount(State& state, const Call& call) {
  if (call.token.empty()) return nullptr;
  const auto found = state.sessions.find(call.token);
  return found == state.sessions.end() ? nullptr : state.account(found->second);
}

DemoService::DemoService(State state) : _state(std::move(state)) {
  addUserRoutes(*this);
  addDeviceRoutes(*this);
  addDeviceOperationRoutes(*this);
  addAuthorisationRoutes(*this);
  addCommerceRoutes(*this);
  addCloudRoutes(*this);
  _server.fallback([this](const fake_service::RecordedRequest& request) {
    // Order ids travel as the last path segment.
    if (request.method == "GET" && request.path.rfind(kCancelPrefix, 0) == 0) {
      return answer(request, Access::session, kCancelPrefix, [](State& state, const Call& call) {
        const std::string id = percentDecode(call.path.substr(kCancelPrefix.size()));
        for (Order& order : state.orders) {
          if (order.record["id"] != id) continue;
          // Only status 0 can be cancelled, so a second cancel of the same order meets -1 and
          // fails. answer() has settled due payments before this test.
          if (order.record["orderStatus"] != 0) return failure(500, "订单已支付或已取消");
          order.record["orderStatus"] = -1;
          return ok();
        }
        return failure(500, "订单不存在");
      });
    }
    std::cerr << "demo_service: no route for " << request.method << " " << request.path
              << std::endl;
    fake_service::Reply missing;
    missing.status = 404;
    missing.contentType.clear();
    return missing;
  });
}

void DemoService::add(const std::string& method, const std::string& path, Access access,
                      Handler handler) {
  _routes.emplace_back(method, path);
  _server.route(method, path,
                [this, access, path,
                 handler = std::move(handler)](const fake_service::RecordedRequest& request) {
                  return answer(request, access, path, handler);
                });
}

fake_service::Reply DemoService::answer(const fake_service::RecordedRequest& request, Access access,
                                        const std::string& route, const Handler& handler) {
  const Call call(request);
  Json body;
  {
    std::lock_guard lock(_mutex);
    // Settling comes before the session check and the handler, so both see the state as of now,
    // not as of the clock's last pass.
    _state.settle();
    settlePayments(_state);
    if (access == Access::session && sessionAccount(_state, call) == nullptr) {
      body = offline(_state, call);
    } else {
      body = handler(_state, call);
    }
    // Runs under the lock, so the watcher sees answers in the order they were made. It must not
    // call a method that takes the mutex again, such as podDirectory(), or it would deadlock.
    if (_watcher) _watcher(request.method, route, body);
  }
  // A restart the call made is due soon: the clock picks its time.
  _wake.notify_all();
  auto reply = fake_service::Reply::json(body);
  reply.headers.emplace_back("Connection", "close");
  return reply;
}

DemoService::~DemoService() { stop(); }

int DemoService::start() {
  // The server starts first because the address used for the pictures and the catalogue is read
  // from it below.
  const int port = _server.start();
  {
    std::lock_guard lock(_mutex);
    // The records name the pictures by this run's address.
    _state.pictures = _server.baseUrl() + kPicturePath;
    _state.goods = goodsCatalogue(_state.pictures);
  }
  servePictures();
  restartSeededPods();
  // Assigning to a thread that is still joinable would end the program, so a repeated start keeps
  // the running clock.
  if (!_clock.joinable()) _clock = std::thread([this] { runClock(); });
  return port;
}

void DemoService::servePictures() {
  for (const Picture& picture : demoPictures()) {
    fake_service::Reply reply;
    reply.body = picture.bytes;
    reply.contentType = "image/png";
    _server.reply("GET", kPicturePath + picture.name, reply);
  }
}

void DemoService::restartSeededPods() {
  std::lock_guard lock(_mutex);
  const auto now = Clock::now();
  for (const Phone& phone : _state.phones) {
    // Only served phones whose restart still lies ahead are queued, each due at once and down for
    // the time left: an end 20 seconds away gives 20000 ms.
    if (!phone.served || !phone.restartEnds || *phone.restartEnds <= now) continue;
    _state.podRestarts.push_back(
        {phone.record["cloudId"], now,
         std::chrono::duration_cast<std::chrono::milliseconds>(*phone.restartEnds - now)});
  }
}

void DemoService::stop() {
  {
    std::lock_guard lock(_mutex);
    // Set under the lock so that the clock cannot miss it between testing the flag and going to
    // wait. The lock is released before the join, since the clock needs it to finish.
    _stopping = true;
  }
  _wake.notify_all();
  if (_clock.joinable()) _clock.join();
  _server.stop();
}

void DemoService::runClock() {
  std::unique_lock lock(_mutex);
  while (!_stopping) {
    settlePayments(_state);
    const auto now = Clock::now();
    std::vector<PodRestart> due;
    // Due restarts leave the queue while the lock is held, so each is passed on once even though
    // the lock is dropped for the sending.
    std::erase_if(_state.podRestarts, [&](const PodRestart& restart) {
      if (restart.at > now) return false;
      due.push_back(restart);
      return true;
    });
    if (!due.empty()) {
      // Told without the state's lock: the simulator answers over a socket.
      const int port = _state.podPort;
      lock.unlock();
      for (const PodRestart& restart : due) restartPod(port, restart.podId, restart.downFor);
      lock.lock();
      // Calls may have changed the state or asked for a stop while the lock was free, so the loop
      // starts over with a fresh time instead of waiting on the old one.
      continue;
    }
    // Payments are found by polling, at most about 250 ms apart; a restart due sooner, say in 100
    // ms, shortens the wait to that.
    auto wakeAt = now + std::chrono::milliseconds(250);
    for (const PodRestart& restart : _state.podRestarts) wakeAt = std::min(wakeAt, restart.at);
    _wake.wait_until(lock, wakeAt);
  }
}

Json DemoService::podDirectory() {
  std::lock_guard lock(_mutex);
  Json pods = Json::array();
  for (const Phone& phone : _state.phones) {
    if (!phone.served) continue;
    pods.push_back(Json{{"id", phone.record["cloudId"]},
                        {"token", phone.podToken},
                        {"name", phone.record["name"]}});
  }
  return Json{{"pods", pods}};
}

void DemoService::usePodTokens(const Json& directory) {
  std::lock_guard lock(_mutex);
  if (!directory.is_object() || !directory.contains("pods") || !directory["pods"].is_array()) {
    return;
  }
  for (const Json& pod : directory["pods"]) {
    if (!pod.is_object() || !pod.contains("id") || !pod.contains("token")) continue;
    // Ids that match no phone are passed over, and phones the directory does not name keep their
    // token.
    if (Phone* phone = _state.phoneByPod(pod["id"].get<std::string>())) {
      phone->podToken = pod["token"].get<std::string>();
    }
  }
}

void DemoService::setPodPort(int port) {
  std::lock_guard lock(_mutex);
  // The clock reads the port anew for each batch of due restarts, so a change applies from the
  // next batch on.
  _state.podPort = port;
}

}  // namespace demo_service
