/*
 * The folder is checked before the variable is set, so VEYRA_PROTECT_DIR never names a missing
 * folder.
 */
#include "temp_key_folder.h"

#include <QFile>
#include <stdexcept>

namespace test_support {

TempKeyFolder::TempKeyFolder() {
  if (!_dir.isValid()) throw std::runtime_error("cannot create a temporary key folder");
  _env.emplace("VEYRA_PROTECT_DIR", QFile::encodeName(_dir.path()));
}

}  // namespace test_support
