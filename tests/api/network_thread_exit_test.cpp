// A process that ends with exit() while its application object lives on (as a test program's
// does): its network threads must be closed before the statics made during the first exchange
// (the TLS library's, as the first connection is set up) are destroyed, or an exchange still
// under way or queued runs on destroyed ones.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "commons/network/http/network_thread.h"
#include "commons/network/reader/network_reply.h"
#include "offscreen_app.h"

namespace {

// A port nobody listens on: every request to it fails at once, after the reader has built all
// it needs to send one (over TLS, so the TLS library's state too).
QUrl closedPortUrl() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const quint16 port = probe.serverPort();
  probe.close();
  return QUrl(QStringLiteral("https://127.0.0.1:%1/api/nothing").arg(port));
}

// The network thread of the child, as its exchange found it.
std::atomic<QThread*> networkThread{nullptr};

// Runs at exit just after the statics the first exchange made are destroyed (it was registered
// before they were made): the network thread must have ended by then.
void checkTheThreadEnded() {
  QThread* thread = networkThread.load();
  if (thread == nullptr || thread->isRunning()) std::_Exit(3);
}

// The child's whole life: its first exchange waits until the check is registered, then makes
// the reader build what a request needs; exit() follows once the request has ended.
[[noreturn]] void exitAfterTheFirstExchange() {
  test_support::offscreenApplication();
  const QUrl url = closedPortUrl();
  static NetworkThread network;  // never destroyed: only the exit handlers close it
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  static Gate gate;
  std::atomic<bool> ended{false};
  network.run([url, &ended](AnswerReader& reader, std::function<void()> done) {
    networkThread = QThread::currentThread();
    {
      std::unique_lock lock(gate.mutex);
      gate.opened.wait(lock, [] { return gate.open; });
    }
    auto* reply = new NetworkReply(reader, NetworkRequest{.url = url});
    QObject::connect(reply, &NetworkReply::finished, reply, [reply, &ended, done] {
      ended = true;
      reply->deleteLater();
      done();
    });
  });
  std::atexit(checkTheThreadEnded);
  {
    std::lock_guard lock(gate.mutex);
    gate.open = true;
  }
  gate.opened.notify_all();
  if (!QTest::qWaitFor([&] { return ended.load(); }, 60000)) std::_Exit(4);
  std::exit(0);
}

TEST(NetworkThreadAtExit, ItEndsBeforeTheStaticsOfTheFirstExchangeAreDestroyed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitAfterTheFirstExchange(), testing::ExitedWithCode(0), "");
}

}  // namespace
