// Standard error and the run log: one line per message, written whole with
// one write, so that lines of two runs sharing a file never mix within a line.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/host.h"

namespace host {

namespace {

// Writes all of the bytes; false when the file takes them not or only in part.
bool WriteWhole(int fd, std::string_view bytes, int& error) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void ErrorLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  int ignored = 0;
  WriteWhole(STDERR_FILENO, line, ignored);  // with nowhere to tell it, it is dropped
}

DosError OpenForLog(const std::string& host_path, FileHandle& handle) {
  int fd;
  do {
    // Without waiting: a pipe with no reader would hold the open.
    fd = ::open(host_path.c_str(),
                O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return errno == ENXIO ? dos::kPathFileAccessError
                          : DosErrorFromErrno(errno, Operation::OpenAppend);
  }
  // A log is a regular file: a pipe, a device or a directory is refused.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return dos::kPathFileAccessError;
  }
  handle.fd = fd;
  return 0;
}

DosError WriteLogLine(FileHandle handle, std::string_view line) {
  int error = 0;
  if (WriteWhole(handle.fd, line, error)) return 0;
  return DosErrorFromErrno(error, Operation::Write);
}

}  // namespace host
