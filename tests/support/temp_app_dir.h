#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace test_support {

// A fresh, empty application folder for one test: VEYRA_APP_DIR points at it while the object
// lives; the folder is removed and the previous value restored when it goes.
class TempAppDir {
 public:
  TempAppDir();
  ~TempAppDir();
  TempAppDir(const TempAppDir&) = delete;
  TempAppDir& operator=(const TempAppDir&) = delete;

  // The folder, without a trailing "/".
  QString path() const { return _dir.path(); }
  // path() + "/" + relative.
  QString file(const QString& relative) const { return _dir.filePath(relative); }
  // Writes a file under the folder (creating its parent folders) and returns its path.
  QString write(const QString& relative, const QByteArray& bytes) const;

 private:
  QTemporaryDir _dir;
  bool _hadPrevious;
  QByteArray _previous;
};

}  // namespace test_support
