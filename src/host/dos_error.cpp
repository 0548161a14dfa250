// The one place where errno becomes a DOS error number, and the one table of
// the error numbers' messages.

#include <cerrno>

#include "host/host.h"

namespace host {
namespace {

struct Message {
  DosError number;
  std::string_view text;
};
constexpr Message kMessages[] = {
    {5, "Illegal function call"},   {7, "Out of memory"},
    {9, "Subscript out of range"},  {11, "Division by zero"},
    {13, "Type mismatch"},          {14, "Out of string space"},
    {24, "Device timeout"},         {25, "Device fault"},
    {27, "Out of paper"},           {52, "Bad file name or number"},
    {53, "File not found"},         {54, "Bad file mode"},
    {55, "File already open"},      {57, "Device I/O error"},
    {61, "Disk full"},              {62, "Input past end of file"},
    {64, "Bad file name"},          {67, "Too many files"},
    {68, "Device unavailable"},     {70, "Permission denied"},
    {71, "Disk not ready"},         {72, "Disk-media error"},
    {75, "Path/File access error"}, {76, "Path not found"},
};

}  // namespace

std::string_view ErrorMessage(DosError number) {
  for (const Message& m : kMessages) {
    if (m.number == number) return m.text;
  }
  return "Unprintable error";
}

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
