#pragma once

// A fake service on loopback that the API modules talk to: Global::apiBase points at it, and
// failure log entries go into a temporary application folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "commons/global.h"
#include "commons/network/model/api_response.h"
#include "fake_service.h"
#include "offscreen_app.h"
#include "run_task.h"
#include "temp_app_dir.h"

namespace api_test {

// One request as the service must receive it.
struct WireRequest {
  std::string method;
  std::string target;  // path and query, raw
  std::string body;    // raw

  bool operator==(const WireRequest&) const = default;
};

inline void PrintTo(const WireRequest& r, std::ostream* os) {
  *os << r.method << " " << r.target << " " << r.body;
}

// The text of a JSON fixture under tests/api/fixtures.
inline std::string fixturePath(const std::string& name) {
  return std::string(VEYRA_API_FIXTURES) + "/" + name;
}

inline Json fixture(const std::string& name) {
  std::ifstream file(fixturePath(name));
  EXPECT_TRUE(file) << name;
  return Json::parse(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ModuleServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    QDir(appDir.path()).mkpath(QStringLiteral("logs"));
    service.start();
    Global::apiBase = QString::fromStdString(service.baseUrl());
  }
  void TearDown() override { Global::apiBase.clear(); }

  // Replies close their connection: an idle kept-alive one would hold the service's stop for
  // its whole keep-alive time.
  static fake_service::Reply closing(fake_service::Reply reply) {
    reply.headers.emplace_back("Connection", "close");
    return reply;
  }

  // Answers `path` with a JSON body.
  void answer(const std::string& method, const std::string& path, const Json& body,
              int status = 200) {
    service.reply(method, path, closing(fake_service::Reply::json(body, status)));
  }

  // Answers `path` with a fixture file's JSON.
  void answerFile(const std::string& method, const std::string& path, const std::string& name) {
    answer(method, path, fixture(name));
  }

  // The requests received, as method, raw target and raw body.
  std::vector<WireRequest> received() const {
    std::vector<WireRequest> wire;
    for (const auto& r : service.requests()) wire.push_back({r.method, r.target, r.body});
    return wire;
  }

  // Runs a call to its end and returns its result.
  template <typename T>
  static ApiResponse<T> run(QCoro::Task<ApiResponse<T>> call) {
    return test_support::runTask(std::move(call));
  }

  // One call of a table: what it sends, request by request.
  struct CallCase {
    const char* name;
    std::function<Status()> call;
    std::vector<WireRequest> expected;
  };

  // Answers every path that the cases expect with a successful envelope without data.
  void routeEnvelopes(const std::vector<CallCase>& cases) {
    for (const auto& c : cases) {
      for (const auto& r : c.expected) {
        service.reply(r.method, r.target.substr(0, r.target.find('?')),
                      closing(fake_service::Reply::envelope(200, nullptr)));
      }
    }
  }

  // Runs each case alone and compares what the service received.
  void expectRequests(const std::vector<CallCase>& cases) {
    for (const auto& c : cases) {
      service.clearRequests();
      EXPECT_EQ(c.call(), Status::completed) << c.name;
      EXPECT_EQ(received(), c.expected) << c.name;
    }
  }

  test_support::TempAppDir appDir;
  fake_service::FakeService service;
};

}  // namespace api_test
