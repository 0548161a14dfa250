// The one place where errno becomes a DOS error number.

#include <cerrno>

#include "host/host.h"

namespace host {

bool NothingThere(int error_number) {
  return error_number == ENOENT || error_number == ENOTDIR || error_number == ELOOP;
}

DosError DosErrorFromErrno(int error_number, Operation operation) {
  if (operation == Operation::Search && error_number != 0) {
    // A directory or a file of it that could not be read: refused, or the
    // host failed to tell what is there. Never taken for "not there".
    return error_number == EACCES || error_number == EPERM ? dos::kPathFileAccessError
                                                               : dos::kDeviceIoError;
  }
  switch (error_number) {
    case 0:
      return 0;
    case ENOENT:
      // A missing last component on an input open; anything else missing
      // is a directory of the path.
      return operation == Operation::OpenInput ? dos::kFileNotFound : dos::kPathNotFound;
    case ENOTDIR:
      return dos::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return dos::kPathFileAccessError;
    case EROFS:
      return dos::kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return dos::kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
      // Creating a file for output without room for its directory entry is
      // "Too many files"; lack of room for what is written is "Disk full".
      return operation == Operation::OpenOutput ? dos::kTooManyFiles : dos::kDiskFull;
    case EFBIG:  // beyond the largest file the host allows this process
      return dos::kDiskFull;
    default:
      return dos::kDeviceIoError;
  }
}

}  // namespace host
