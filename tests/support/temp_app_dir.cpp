/*
 * Creates a temporary application folder, passing its path on under VEYRA_APP_DIR only once the
 * folder proves valid, and fills it with files. write() makes parent folders first and throws if
 * any byte stays unwritten.
 */
#include "temp_app_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace test_support {

TempAppDir::TempAppDir() {
  if (!_dir.isValid()) throw std::runtime_error("cannot create a temporary application folder");
  _env.emplace("VEYRA_APP_DIR", QFile::encodeName(_dir.path()));
}

QString TempAppDir::write(const QString& relative, const QByteArray& bytes) const {
  const QString target = file(relative);
  QDir().mkpath(QFileInfo(target).absolutePath());
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
    throw std::runtime_error("cannot write " + target.toStdString());
  }
  return target;
}

}  // namespace test_support
