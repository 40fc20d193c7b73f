#pragma once

#include <QString>
#include <QTemporaryDir>
#include <optional>

#include "scoped_env.h"

namespace test_support {

// A fresh folder for the data-protection key: VEYRA_PROTECT_DIR points at it while the object
// lives, so tests never touch the user's own key. The previous value is restored after.
class TempKeyFolder {
 public:
  TempKeyFolder();

  QString path() const { return _dir.path(); }

 private:
  QTemporaryDir _dir;
  std::optional<ScopedEnv> _env;
};

}  // namespace test_support
