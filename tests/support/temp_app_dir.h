#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>

#include "scoped_env.h"

namespace test_support {

// A fresh, empty application folder for one test: VEYRA_APP_DIR points at it while the object
// lives; the folder is removed and the previous value restored when it goes.
class TempAppDir {
 public:
  TempAppDir();

  // The folder, without a trailing "/".
  QString path() const { return _dir.path(); }
  // path() + "/" + relative.
  QString file(const QString& relative) const { return _dir.filePath(relative); }
  // Writes a file under the folder (creating its parent folders) and returns its path.
  QString write(const QString& relative, const QByteArray& bytes) const;

 private:
  QTemporaryDir _dir;
  std::optional<ScopedEnv> _env;
};

}  // namespace test_support
