#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace test_support {

// A fresh folder for the data-protection key: VEYRA_PROTECT_DIR points at it while the object
// lives, so tests never touch the user's own key. The previous value is restored after.
class TempKeyFolder {
 public:
  TempKeyFolder();
  ~TempKeyFolder();
  TempKeyFolder(const TempKeyFolder&) = delete;
  TempKeyFolder& operator=(const TempKeyFolder&) = delete;

  QString path() const { return _dir.path(); }

 private:
  QTemporaryDir _dir;
  bool _hadPrevious;
  QByteArray _previous;
};

}  // namespace test_support
