#include "result_codes.h"

#include <cerrno>

namespace sysinfo {

HResult CodeFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:  // a folder where a file is expected: refused, as opening it would be
      return kAccessDenied;
    default:
      return kFail;
  }
}

}  // namespace sysinfo
