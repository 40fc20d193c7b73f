#include "app/socket_name_that_fits.h"

#include <fcntl.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>

namespace {

// Whether `name` fits in a socket's address with the zero that ends it.
bool FitsInSocketAddress(const QString& name) {
  return QFile::encodeName(name).size() < static_cast<qsizetype>(sizeof(sockaddr_un::sun_path));
}

}  // namespace

SocketNameThatFits::SocketNameThatFits(const QString& path) {
  if (FitsInSocketAddress(path)) {
    _name = path;
    return;
  }
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return;
  const QByteArray folder = QFile::encodeName(path.left(std::max<qsizetype>(slash, 1)));
  // Opened as the full name would be looked up, so both reach the same file.
  _folder = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (_folder < 0) return;
  const QString name = QStringLiteral("/proc/self/fd/") + QString::number(_folder) +
                       QLatin1Char('/') + path.mid(slash + 1);
  if (FitsInSocketAddress(name)) _name = name;
}

SocketNameThatFits::~SocketNameThatFits() {
  if (_folder >= 0) ::close(_folder);
}
