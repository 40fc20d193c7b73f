// A restart, a factory reset or a model change through the demo service restarts the phone in
// the pod simulator, a real podsim process on loopback: the phone's links drop at once, a new
// connection is closed unanswered (journaled as refused "restarting") while it is down, and once
// the simulator announces it back a connection is welcomed again. A phone bought or redeemed
// during the run is added to the simulator and served from then on.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demo_data.h"
#include "demo_service.h"
#include "line_buffer.h"
#include "pod_control.h"
#include "podsim_process.h"
#include "podsim_wire.h"

namespace {

using demo_service::DemoService;
using demo_service::Json;
using namespace std::chrono_literals;

// Only bounds a hang: every wait below ends on its event.
constexpr auto kHangGuard = 60s;

struct Phone {
  const char* id;
  const char* pod;
};
constexpr Phone kRestarted{"100019", "demo-pod-19"};
constexpr Phone kReset{"100020", "demo-pod-20"};
constexpr Phone kNewModel{"100021", "demo-pod-21"};

// A client of the simulator holding one pod's link, speaking its line protocol.
class PodClient {
 public:
  PodClient(std::uint16_t port, const std::string& pod, const std::string& token) {
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval guard{std::chrono::duration_cast<std::chrono::seconds>(kHangGuard).count(), 0};
    ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    const std::string hello = podsim::encodeLine({{"type", podsim::wire::kHello},
                                                  {"client", "demo_pod_restart_test"},
                                                  {"podId", pod},
                                                  {"token", token},
                                                  {"op", "connect"},
                                                  {"args", Json::object()}});
    ::send(_fd, hello.data(), hello.size(), MSG_NOSIGNAL);
  }
  ~PodClient() { ::close(_fd); }
  PodClient(const PodClient&) = delete;
  PodClient& operator=(const PodClient&) = delete;

  // The next line from the simulator; none when it closed the connection.
  std::optional<Json> next() {
    while (true) {
      if (auto line = _lines.next()) return podsim::decodeLine(*line);
      char buffer[4096];
      const ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
      if (n <= 0 || !_lines.append(buffer, static_cast<std::size_t>(n))) return std::nullopt;
    }
  }
  bool welcomed() {
    const auto answer = next();
    return answer && podsim::stringMember(*answer, "type") == podsim::wire::kWelcome;
  }

 private:
  int _fd = -1;
  podsim::LineBuffer _lines{podsim::kMaxLineBytes};
};

class DemoPodRestart : public testing::Test {
 protected:
  void SetUp() override {
    Json pods = Json::array();
    for (const Phone& phone : {kRestarted, kReset, kNewModel}) {
      pods.push_back({{"id", phone.pod}, {"token", tokenOf(phone)}});
    }
    service.usePodTokens({{"pods", pods}});
    service.setPodPort(podsim.port());
    service.start();
    client.emplace(service.baseUrl());
    const auto login =
        client->Post("/api/login/v2?mobile=13800000001&password=demo1234", "", "application/json");
    ASSERT_TRUE(login);
    token = Json::parse(login->body)["data"]["token"];
  }
  void TearDown() override { service.stop(); }

  static std::string tokenOf(const Phone& phone) { return std::string("token-") + phone.id; }

  static std::vector<vendor_test::TestPod> testPods() {
    std::vector<vendor_test::TestPod> pods;
    for (const Phone& phone : {kRestarted, kReset, kNewModel}) {
      pods.push_back({phone.pod, tokenOf(phone), phone.id});
    }
    return pods;
  }

  std::string podsimOutput() const {
    std::ifstream in(podsim.folder() / "podsim.out");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Waits for the simulator to print the line, woken by each write to its output; false when
  // the guard ran out first.
  bool waitForOutput(const std::string& line) const {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(watch, (podsim.folder() / "podsim.out").c_str(), IN_MODIFY);
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    bool found = false;
    while (!(found = podsimOutput().find(line) != std::string::npos)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd written{watch, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&written, 1, static_cast<int>(left.count())) <= 0) break;
      char events[4096];
      if (::read(watch, events, sizeof events) <= 0) break;
    }
    ::close(watch);
    return found;
  }

  Json call(const std::string& method, const std::string& target, const Json& body) {
    const httplib::Headers headers{{"Authorization", token}};
    const auto answer = method == "GET"
                            ? client->Get(target, headers)
                            : client->Post(target, headers, body.dump(), "application/json");
    return answer ? Json::parse(answer->body, nullptr, false) : Json();
  }

  Json phone(const char* id) {
    const Json phones = call("GET", "/api/userProduct/rewShiftList", {})["data"];
    for (const Json& record : phones) {
      if (record["id"] == id) return record;
    }
    return {};
  }

  vendor_test::PodsimProcess podsim{testPods()};
  DemoService service{demo_service::seedState()};
  std::optional<httplib::Client> client;
  std::string token;
};

TEST_F(DemoPodRestart, OperationsThatRestartAPhoneTakeItsPodDownInTheSimulator) {
  struct Operation {
    const char* name;
    Phone phone;
    std::string method;
    std::string target;
    Json body;
  };
  const Operation operations[] = {
      {"restart",
       kRestarted,
       "POST",
       "/api/phone/restartBatchBody",
       {{"productIds", {kRestarted.id}}}},
      {"factory reset", kReset, "POST", "/api/phone/resetBatchBody", {{"productIds", {kReset.id}}}},
      {"model change", kNewModel, "GET",
       std::string("/api/userProduct/cloud/lumo/randomMobile?brandId=pb-101&podIds=") +
           kNewModel.pod,
       nullptr},
  };
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.name);
    const Phone& target = operation.phone;
    PodClient streaming(podsim.port(), target.pod, tokenOf(target));
    ASSERT_TRUE(streaming.welcomed());

    ASSERT_EQ(call(operation.method, operation.target, operation.body)["code"], 200);
    EXPECT_EQ(phone(target.id)["cloudStatus"], 2);
    // The link drops, and the phone takes no connection while it restarts.
    EXPECT_FALSE(streaming.next()) << "the link stayed up";
    PodClient during(podsim.port(), target.pod, tokenOf(target));
    EXPECT_FALSE(during.next()) << "a connection was answered during the restart";
    EXPECT_TRUE(podsim.waitForJournal([&](const Json& entry) {
      return entry["pod"] == target.pod && entry.value("refused", "") == "restarting";
    }));
    EXPECT_NE(
        podsimOutput().find(
            std::string("podsim: pod ") + target.pod + " restarting for " +
            std::to_string(std::chrono::milliseconds(demo_service::kRestartTime).count()) + " ms"),
        std::string::npos)
        << podsimOutput();
  }

  // The restart's time over, the simulator announces the phone back and welcomes it again.
  ASSERT_TRUE(waitForOutput(std::string("podsim: pod ") + kRestarted.pod + " is back"))
      << podsimOutput();
  PodClient after(podsim.port(), kRestarted.pod, tokenOf(kRestarted));
  EXPECT_TRUE(after.welcomed());
}

// A phone that comes during the run, bought (paid at the cashier, delivered a few seconds later)
// or redeemed with the exchange code, is served by the simulator from then on: with the
// connection data the service gives, its pod welcomes the client, so its preview streams.
TEST_F(DemoPodRestart, APhoneBoughtOrRedeemedDuringTheRunIsServedByTheSimulator) {
  const auto phoneIds = [this] {
    std::set<std::string> ids;
    const Json phones = call("GET", "/api/userProduct/rewShiftList", {})["data"];
    for (const Json& record : phones) {
      ids.insert(record["id"].get<std::string>());
    }
    return ids;
  };
  const auto buy = [this] {
    const Json goods = call("GET", "/api/goods/v3/goods/allInfoCategoryPC", {})["data"];
    const Json sku = goods[0]["spus"][0]["categories"][0]["skuList"][0];
    const Json order =
        call("POST", "/api/v2/order/submitBuy", {{"skuId", sku["id"]}, {"amount", 1}});
    ASSERT_EQ(order["code"], 200) << order.dump();
    const std::string orderNo = order["data"]["orderNo"].get<std::string>();
    ASSERT_EQ(call("POST", "/api/order/getOrderStr?payType=1&orderNo=" + orderNo, {})["code"], 200);
    // The demo's payment comes a few seconds after the cashier's code is shown.
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (call("POST", "/api/order/getOrderState?orderNo=" + orderNo, {})["code"] != 200) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the order was never paid";
      std::this_thread::sleep_for(200ms);
    }
  };
  const auto redeem = [this] {
    const Json answer =
        call("POST", "/api/productCode/exchangeBuy", Json::array({demo_service::kExchangeCode}));
    ASSERT_EQ(answer["code"], 200) << answer.dump();
  };
  const std::pair<const char*, std::function<void()>> arrivals[] = {{"bought", buy},
                                                                    {"redeemed", redeem}};
  for (const auto& [name, arrive] : arrivals) {
    SCOPED_TRACE(name);
    const std::set<std::string> before = phoneIds();
    arrive();
    if (HasFatalFailure()) return;
    std::vector<std::string> added;
    for (const std::string& id : phoneIds()) {
      if (!before.contains(id)) added.push_back(id);
    }
    ASSERT_EQ(added.size(), 1u);

    const Json data =
        call("POST", "/api/phone/connect/phone/yhBatchV2", {{"upIds", Json::array({added[0]})}});
    ASSERT_EQ(data["code"], 200) << data.dump();
    const Json& entry = data["data"][0];
    const std::string pod = entry["cmNo"].get<std::string>();
    const Json& endpoint = entry["resultInfo"]["controlList"][0]["controlInfoList"][0];
    ASSERT_EQ(endpoint["controlPort"], podsim.port());
    PodClient streaming(podsim.port(), pod, entry["resultInfo"]["sessionId"].get<std::string>());
    EXPECT_TRUE(streaming.welcomed()) << "the simulator does not serve " << pod;
    EXPECT_NE(podsimOutput().find("podsim: pod " + pod + " added"), std::string::npos)
        << podsimOutput();
  }
}

}  // namespace
