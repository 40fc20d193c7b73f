#include "commons/network/http/network_thread.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <memory>

// The manager and the exchanges in flight, all touched on the network thread only.
class NetworkThread::Home : public QObject {
 public:
  void start(Exchange exchange) {
    if (_closing) return;  // dropping the exchange answers its waiter (see HttpTransport)
    ++_inFlight;
    QPointer<Home> self(this);
    exchange(_manager, [self] {
      if (self) self->ended();
    });
  }

  // Aborts what is under way; the thread ends once every exchange has ended.
  void close() {
    _closing = true;
    for (const QPointer<QNetworkReply>& reply : replies()) {
      if (reply) reply->abort();
    }
    if (_inFlight == 0) finish();
  }

 private:
  void ended() {
    --_inFlight;
    if (_closing && _inFlight == 0) finish();
  }

  QList<QPointer<QNetworkReply>> replies() {
    QList<QPointer<QNetworkReply>> found;
    for (QNetworkReply* reply : _manager.findChildren<QNetworkReply*>()) found << reply;
    return found;
  }

  // The manager goes with this object: the thread runs its deferred deletions as it ends.
  void finish() {
    if (_finished) return;
    _finished = true;
    deleteLater();
    thread()->quit();
  }

  QNetworkAccessManager _manager{this};
  int _inFlight = 0;
  bool _closing = false;
  bool _finished = false;
};

NetworkThread::NetworkThread() : _home(new Home) {
  _thread.setObjectName(QStringLiteral("Network"));
  _home->moveToThread(&_thread);
  _thread.start();
}

NetworkThread::~NetworkThread() {
  QMetaObject::invokeMethod(
      _home, [home = _home] { home->close(); }, Qt::QueuedConnection);
  _thread.wait();
}

void NetworkThread::run(Exchange exchange) {
  QMetaObject::invokeMethod(
      _home,
      [home = _home, exchange = std::move(exchange)]() mutable {
        home->start(std::move(exchange));
      },
      Qt::QueuedConnection);
}
