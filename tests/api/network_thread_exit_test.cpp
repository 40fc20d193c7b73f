// A process that ends with exit() while its application object lives on (as a test program's
// does) and an exchange is still queued on the network thread: the thread must be closed before
// Qt Network's statics go, or the exchange starts on destroyed ones.
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "commons/network/http/network_thread.h"
#include "offscreen_app.h"

namespace {

using namespace std::chrono_literals;

// A port nobody listens on: every request to it fails at once, after Qt Network has built all
// it needs to send one (over TLS, so the default TLS configuration too).
QUrl closedPortUrl() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const quint16 port = probe.serverPort();
  probe.close();
  return QUrl(QStringLiteral("https://127.0.0.1:%1/api/nothing").arg(port));
}

// Runs a request on `network`; `ended` turns true when it has finished (with any outcome).
void get(NetworkThread& network, const QUrl& url, std::shared_ptr<std::atomic<bool>> ended) {
  network.run([url, ended](QNetworkAccessManager& manager, std::function<void()> done) {
    QNetworkReply* reply = manager.get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, ended, done] {
      *ended = true;
      reply->deleteLater();
      done();
    });
  });
}

// The child's whole life: one finished request (Qt Network makes its statics then), the thread
// kept busy, a second request queued behind that, and exit() at once.
[[noreturn]] void exitWithARequestQueued() {
  test_support::offscreenApplication();
  const QUrl url = closedPortUrl();
  static NetworkThread network;  // never destroyed: only the exit handlers close it
  auto first = std::make_shared<std::atomic<bool>>(false);
  get(network, url, first);
  if (!QTest::qWaitFor([&] { return first->load(); }, 60000)) std::_Exit(3);
  network.run([](QNetworkAccessManager&, std::function<void()> done) {
    std::this_thread::sleep_for(500ms);  // the exit's static destruction runs meanwhile
    done();
  });
  get(network, url, std::make_shared<std::atomic<bool>>(false));
  std::exit(0);
}

TEST(NetworkThreadAtExit, AnExchangeQueuedWhenTheProcessExitsNeverStartsOnDestroyedStatics) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitWithARequestQueued(), testing::ExitedWithCode(0), "");
}

}  // namespace
