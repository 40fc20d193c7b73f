/*
 * Asks the running instance one-line questions over its local socket and interprets the one-line
 * answers. Every question makes its own connection in Request(), where a missing channel, a
 * timeout or an overlong reply gives no value; the callers turn that into none, false or
 * kNotReached.
 */
#include <QLocalSocket>

#include "app/instance_channel.h"
#include "app/instance_folder.h"
#include "app/instance_mutex.h"
#include "app/socket_name_that_fits.h"

namespace {

constexpr int kConnectTimeoutMs = 2000;
constexpr int kReplyTimeoutMs = 3000;
constexpr qsizetype kMaxReply = 64;

// A name in the instance folder; empty without one.
QString InFolder(const QString& name) {
  const QString folder = InstanceFolder();
  return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

std::optional<QByteArray> Request(const QByteArray& line) {
  const QString channel = RunningInstanceChannel();
  if (channel.isEmpty()) return std::nullopt;
  const SocketNameThatFits name(channel);
  if (name.name().isEmpty()) return std::nullopt;
  QLocalSocket socket;
  socket.connectToServer(name.name());
  if (!socket.waitForConnected(kConnectTimeoutMs)) return std::nullopt;
  socket.write(line + '\n');
  if (!socket.waitForBytesWritten(kConnectTimeoutMs)) return std::nullopt;
  QByteArray reply;
  // A reply may arrive in pieces, so reading goes on until a line break. The timeout covers each
  // wait, not the whole reply; the 64-byte limit ends a reply that never finishes its line.
  while (!reply.contains('\n')) {
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kReplyTimeoutMs)) {
      return std::nullopt;
    }
    reply += socket.readAll();
    if (reply.size() > kMaxReply) return std::nullopt;
  }
  return reply.left(reply.indexOf('\n'));
}

}  // namespace

QString InstanceChannelName() { return InFolder(QStringLiteral("lumo_mobile")); }

QString InstanceLockPath() { return InFolder(QStringLiteral("lumo_mobile.lock")); }

std::optional<InstanceStatus> QueryInstance() {
  const std::optional<QByteArray> reply = Request("query");
  if (!reply) return std::nullopt;
  const QList<QByteArray> fields = reply->split(' ');
  if (fields.size() != 2) return std::nullopt;
  bool valid = false;
  const long pid = fields[0].toLong(&valid);
  // "1234 1" gives pid 1234 with a visible window; "0 1" and "1234 2" give none.
  if (!valid || pid <= 0 || (fields[1] != "0" && fields[1] != "1")) return std::nullopt;
  return InstanceStatus{pid, fields[1] == "1"};
}

// An empty optional never equals a value, so an unanswered request gives false.
bool AskInstanceToShowWindow() { return Request("show") == QByteArray("ok"); }

InstanceReply AskInstanceToRestoreWindow(const QString& title) {
  const std::optional<QByteArray> reply = Request("restore " + title.toUtf8());
  if (!reply) return InstanceReply::kNotReached;
  // Any answer other than "ok" counts as no such window.
  return *reply == "ok" ? InstanceReply::kDone : InstanceReply::kNoWindow;
}
