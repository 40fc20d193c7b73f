#pragma once

#include <QString>

// The name by which a local socket at `path` is served or reached. A socket's address holds a
// name of at most 107 bytes, which a socket in a deep folder (a long home) overflows: such a
// socket is named through a descriptor of its folder ("/proc/self/fd/<n>/<file>"), kept open
// while this object lives, and that name leads to the very file `path` names.
class SocketNameThatFits {
 public:
  explicit SocketNameThatFits(const QString& path);
  ~SocketNameThatFits();
  SocketNameThatFits(const SocketNameThatFits&) = delete;
  SocketNameThatFits& operator=(const SocketNameThatFits&) = delete;

  // Empty when `path` does not fit and its folder cannot be opened.
  const QString& name() const { return _name; }

 private:
  int _folder = -1;
  QString _name;
};
