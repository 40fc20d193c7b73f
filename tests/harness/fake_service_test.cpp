// The loopback fake service records requests exactly as sent and answers as told.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "fake_service.h"
#include "temp_app_dir.h"

namespace {

using fake_service::FakeService;
using fake_service::Reply;

// The target holds what parsing and rebuilding would change: a doubled slash, a key without a
// value, a repeated key and an escaped space. It is therefore compared as raw text.
TEST(FakeService, RecordsRawTargetHeadersAndBody) {
  FakeService service;
  service.start();
  service.reply("POST", "/api//user/login", Reply::envelope(200, {{"token", "t"}}));

  httplib::Client client("127.0.0.1", service.port());
  const auto result =
      client.Post("/api//user/login?groupId&ids=a&ids=b%20c", httplib::Headers{{"clientType", "5"}},
                  R"({"a":1})", "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(nlohmann::json::parse(result->body)["data"]["token"], "t");

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api//user/login?groupId&ids=a&ids=b%20c");
  EXPECT_EQ(requests[0].path, "/api//user/login");
  EXPECT_EQ(requests[0].query, "groupId&ids=a&ids=b%20c");
  // Sent as "clientType" and looked up in small letters: header names are matched without regard
  // to case.
  EXPECT_EQ(requests[0].header("clienttype"), "5");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_FALSE(requests[0].hasHeader("Authorization"));
  EXPECT_EQ(requests[0].body, R"({"a":1})");
}

TEST(FakeService, UnknownRoutesAnswer404AndRoutesMatchTheMethod) {
  FakeService service;
  service.start();
  service.reply("GET", "/api/x", Reply::json({{"ok", true}}));
  httplib::Client client("127.0.0.1", service.port());
  EXPECT_EQ(client.Get("/api/x")->status, 200);
  // The path is known, but only for GET, so the method alone makes this a 404. Requests without a
  // route are still recorded, which gives the count of 3 below.
  EXPECT_EQ(client.Post("/api/x", "", "text/plain")->status, 404);
  EXPECT_EQ(client.Get("/api/y")->status, 404);
  EXPECT_EQ(service.requestCount(), 3u);
}

TEST(FakeService, ServesHttpsWithItsOwnCertificate) {
  test_support::TempAppDir dir;
  FakeService service(FakeService::Options{.tls = true});
  service.start();
  service.reply("GET", "/api/x", Reply::json({{"ok", true}}));
  // The service's own certificate serves as the authority file, so the first client can verify it.
  const QString caPath = dir.write("ca.pem", QByteArray::fromStdString(service.certificatePem()));

  httplib::SSLClient trusting("127.0.0.1", service.port());
  trusting.set_ca_cert_path(caPath.toStdString().c_str());
  trusting.enable_server_certificate_verification(true);
  const auto ok = trusting.Get("/api/x");
  ASSERT_TRUE(ok) << httplib::to_string(ok.error());
  EXPECT_EQ(ok->status, 200);

  // This client verifies too but is not given the certificate. The handshake fails, so there is no
  // response at all, and the result tests as false.
  httplib::SSLClient strict("127.0.0.1", service.port());
  strict.enable_server_certificate_verification(true);
  EXPECT_FALSE(strict.Get("/api/x"));
}

TEST(FakeService, HungRequestsAreReleasedByStop) {
  FakeService service;
  service.start();
  service.reply("GET", "/api/slow", Reply::hang());
  // Atomic because the caller thread sets it while the test thread reads it.
  std::atomic<bool> returned = false;
  std::thread caller([&] {
    httplib::Client client("127.0.0.1", service.port());
    // Only the stop can end the wait: the client's own time-out is far beyond any test run.
    client.set_read_timeout(std::chrono::hours(1));
    client.Get("/api/slow");
    returned = true;
  });
  // The request must have arrived before the stop; otherwise the stop could come before the client
  // connects, and no hung request would be released.
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(30)));
  EXPECT_FALSE(returned) << "the hung request was answered before the stop";
  service.stop();
  // Joining first guarantees that the caller has set the flag before it is checked.
  caller.join();  // released by the stop
  EXPECT_TRUE(returned);
}

}  // namespace
