#include "demo_service.h"

#include <iostream>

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

const std::string kCancelPrefix = "/api/order/cancel/";

}  // namespace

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
      return answer(request, Access::session, [](State& state, const Call& call) {
        const std::string id = percentDecode(call.path.substr(kCancelPrefix.size()));
        for (Order& order : state.orders) {
          if (order.record["id"] != id) continue;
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
  _server.route(
      method, path,
      [this, access, handler = std::move(handler)](const fake_service::RecordedRequest& request) {
        return answer(request, access, handler);
      });
}

fake_service::Reply DemoService::answer(const fake_service::RecordedRequest& request, Access access,
                                        const Handler& handler) {
  const Call call(request);
  Json body;
  {
    std::lock_guard lock(_mutex);
    _state.settle();
    settlePayments(_state);
    if (access == Access::session && sessionAccount(_state, call) == nullptr) {
      body = offline(_state, call);
    } else {
      body = handler(_state, call);
    }
  }
  auto reply = fake_service::Reply::json(body);
  reply.headers.emplace_back("Connection", "close");
  return reply;
}

DemoService::~DemoService() { stop(); }

int DemoService::start() {
  const int port = _server.start();
  if (!_payments.joinable()) _payments = std::thread([this] { collectPayments(); });
  return port;
}

void DemoService::stop() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_all();
  if (_payments.joinable()) _payments.join();
  _server.stop();
}

void DemoService::collectPayments() {
  std::unique_lock lock(_mutex);
  while (!_wake.wait_for(lock, std::chrono::milliseconds(250), [this] { return _stopping; })) {
    settlePayments(_state);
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
    if (Phone* phone = _state.phoneByPod(pod["id"].get<std::string>())) {
      phone->podToken = pod["token"].get<std::string>();
    }
  }
}

void DemoService::setPodPort(int port) {
  std::lock_guard lock(_mutex);
  _state.podPort = port;
}

}  // namespace demo_service
