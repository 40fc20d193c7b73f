#pragma once

#include <QByteArray>

namespace test_support {

// Sets an environment variable for the life of the object and then restores its earlier
// value (or its absence).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value)
      : _name(name), _hadPrevious(qEnvironmentVariableIsSet(name)), _previous(qgetenv(name)) {
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (_hadPrevious) {
      qputenv(_name, _previous);
    } else {
      qunsetenv(_name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* _name;
  bool _hadPrevious;
  QByteArray _previous;
};

}  // namespace test_support
