#include "temp_key_folder.h"

#include <QFile>
#include <stdexcept>

namespace test_support {

TempKeyFolder::TempKeyFolder()
    : _hadPrevious(qEnvironmentVariableIsSet("VEYRA_PROTECT_DIR")),
      _previous(qgetenv("VEYRA_PROTECT_DIR")) {
  if (!_dir.isValid()) throw std::runtime_error("cannot create a temporary key folder");
  qputenv("VEYRA_PROTECT_DIR", QFile::encodeName(_dir.path()));
}

TempKeyFolder::~TempKeyFolder() {
  if (_hadPrevious) {
    qputenv("VEYRA_PROTECT_DIR", _previous);
  } else {
    qunsetenv("VEYRA_PROTECT_DIR");
  }
}

}  // namespace test_support
