// Hostile ends of a request, through the client the screens use: a service whose certificate
// nobody vouches for (made with OpenSSL for this run) is refused with the certificate failure
// text and never sees the request, and a redirect to another origin carries no session token.
#include <gtest/gtest.h>

#include <chrono>

#include "commons/global.h"
#include "commons/network/app_exception.h"
#include "commons/network/http/http.h"
#include "commons/network/http/session_token.h"
#include "fake_service.h"
#include "figures.h"
#include "offscreen_app.h"
#include "run_task.h"
#include "temp_app_dir.h"

namespace {

using fake_service::FakeService;
using fake_service::RecordedRequest;
using fake_service::Reply;
using namespace std::chrono_literals;

const QString kToken = QStringLiteral("tok-9f3c1a-session-secret");

// True when the token appears anywhere in what the server received.
bool carriesToken(const RecordedRequest& request) {
  const std::string token = kToken.toStdString();
  if (request.target.find(token) != std::string::npos) return true;
  if (request.body.find(token) != std::string::npos) return true;
  for (const auto& [name, value] : request.headers) {
    if (value.find(token) != std::string::npos) return true;
  }
  return false;
}

class HostileEnds : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    service.start();
    Global::apiBase = QString::fromStdString(service.baseUrl());
    Http::instance().setTimeouts({.connect = 5s, .idle = 20s});
    session_token::install([] { return kToken; });  // a logged-in session
  }
  void TearDown() override {
    session_token::install({});
    Http::instance().setTimeouts({});
    Global::apiBase.clear();
  }

  // The failure text a screen shows for the call ("(code)message"), or "<succeeded>".
  static QString failureText(QCoro::Task<Json> call) {
    try {
      test_support::runTask(std::move(call));
    } catch (const HttpTransportException& failure) {
      return failure.cause() ? failure.cause()->toString() : QStringLiteral("<no cause>");
    }
    return QStringLiteral("<succeeded>");
  }

  test_support::TempAppDir app;
  FakeService service;
};

TEST_F(HostileEnds, SelfSignedServiceIsRefusedAndHearsNothing) {
  fault_test::Figures figures{"self-signed TLS service", 1, 0, 0, "requests leaked"};
  FakeService impostor(FakeService::Options{.tls = true});
  impostor.start();
  impostor.reply("GET", "/api/user/info", Reply::envelope(200, {{"mobile", "13800000000"}}));
  Global::apiBase = QString::fromStdString(impostor.baseUrl());

  const QString text = failureText(HttpUtils::get(apiUrl("/api/user/info")));
  EXPECT_EQ(text, QStringLiteral("(3)证书错误"));
  const auto heard = impostor.requests();
  EXPECT_TRUE(heard.empty()) << "the request went past the handshake";
  figures.lost = static_cast<long long>(heard.size());
  if (text == QStringLiteral("(3)证书错误") && heard.empty()) ++figures.survived;
  figures.report();
}

TEST_F(HostileEnds, RedirectToAnotherOriginCarriesNoToken) {
  fault_test::Figures figures{"redirect to another origin", 0, 0, 0, "tokens leaked"};
  FakeService elsewhere;
  elsewhere.start();
  elsewhere.reply("GET", "/landing", Reply::envelope(200, {{"ok", true}}));
  elsewhere.reply("POST", "/landing", Reply::envelope(200, {{"ok", true}}));
  const struct {
    const char* method;
    int status;
  } cases[] = {{"GET", 302}, {"GET", 301}, {"GET", 307}, {"POST", 307}, {"POST", 308}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status));
    service.clearRequests();
    elsewhere.clearRequests();
    service.reply(c.method, "/api/away",
                  Reply::redirect(elsewhere.baseUrl() + "/landing", c.status));
    const QString url = apiUrl("/api/away");
    const QString text =
        failureText(std::string(c.method) == "GET" ? HttpUtils::get(url)
                                                   : HttpUtils::post(url, Json{{"name", "x"}}));
    ++figures.injected;
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_TRUE(carriesToken(service.requests()[0])) << "the service itself gets the token";
    const auto landed = elsewhere.requests();
    ASSERT_EQ(landed.size(), 1u) << text.toStdString();
    EXPECT_FALSE(carriesToken(landed[0]));
    EXPECT_FALSE(landed[0].hasHeader("Authorization"));
    if (carriesToken(landed[0])) {
      ++figures.lost;
    } else {
      ++figures.survived;
    }
  }
  figures.report();
}

}  // namespace
