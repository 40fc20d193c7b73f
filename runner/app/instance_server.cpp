#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include "app/instance_channel.h"
#include "app/socket_name_that_fits.h"
#include "window/top_level_windows.h"

namespace {

constexpr qsizetype kMaxRequest = 1024;
// A client that sends no complete request in this time is dropped.
constexpr int kRequestTimeoutMs = 5000;

QByteArray Answer(const QByteArray& request) {
  if (request == "query") {
    const bool visible = FindWindowOfThisProcess() != nullptr;
    return QByteArray::number(QCoreApplication::applicationPid()) + (visible ? " 1" : " 0");
  }
  if (request == "show") {
    if (QWidget* window = FindWindowOfThisProcess()) ShowAsItIs(window);
    return "ok";
  }
  if (request.startsWith("restore ")) {
    QWidget* window = FindWindowByTitle(QString::fromUtf8(request.mid(8)));
    if (window == nullptr) return "none";
    RestoreAndBringToFront(window);
    return "ok";
  }
  return "unknown";
}

void Serve(QLocalSocket* socket) {
  QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
    if (!socket->canReadLine()) {
      if (socket->bytesAvailable() > kMaxRequest) socket->abort();
      return;
    }
    const QByteArray request = socket->readLine(kMaxRequest).trimmed();
    socket->write(Answer(request) + '\n');
    socket->disconnectFromServer();  // after the answer has been written
  });
}

}  // namespace

QString StartInstanceServer() {
  static QPointer<QLocalServer> server;
  if (server) return {};
  const QString path = InstanceChannelName();
  if (path.isEmpty()) return QStringLiteral("there is no instance folder");
  // Kept as long as the server may use the name: it removes its socket by that name when closed.
  static const SocketNameThatFits name(path);
  if (name.name().isEmpty()) return path + QStringLiteral(": its folder cannot be opened");
  // Only the holder of the single-instance mutex gets here, so a socket still in place was left
  // by an instance that is gone.
  QLocalServer::removeServer(name.name());
  auto* created = new QLocalServer(QCoreApplication::instance());
  created->setSocketOptions(QLocalServer::UserAccessOption);
  if (!created->listen(name.name())) {
    const QString problem = path + QStringLiteral(": ") + created->errorString();
    delete created;
    return problem;
  }
  QObject::connect(created, &QLocalServer::newConnection, created, [created] {
    while (QLocalSocket* socket = created->nextPendingConnection()) Serve(socket);
  });
  server = created;
  return {};
}
