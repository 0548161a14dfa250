// The one place where errno becomes a DOS error number.

#include <cerrno>

#include "host/host.h"

namespace host {

DosError DosErrorFromErrno(int error_number, Operation operation) {
  switch (error_number) {
    case 0:
      return 0;
    case ENOENT:
      // A missing last component on an input open; anything else missing
      // is a directory of the path.
      return operation == Operation::OpenInput ? 53 : 76;
    case ENOTDIR:
      return 76;
    case EACCES:
    case EPERM:
    case EISDIR:
      return 75;
    case EROFS:
      return 70;
    case EMFILE:
    case ENFILE:
      return 67;
    case ENOSPC:
    case EDQUOT:
      // Creating a file for output without room for its directory entry is
      // "Too many files"; lack of room for what is written is "Disk full".
      return operation == Operation::OpenOutput ? 67 : 61;
    case EFBIG:  // beyond the largest file the host allows this process
      return 61;
    default:
      return 57;
  }
}

}  // namespace host
