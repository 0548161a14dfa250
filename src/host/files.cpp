// Files on the host: thin POSIX wrappers that answer the DOS way, with 0 for
// success or the DOS error number of the failure.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/quiet_change.h"

namespace host {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as a created file is

DosError LastError(Operation operation) { return DosErrorFromErrno(errno, operation); }

int OpenRetrying(const char* path, int flags) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, kNewFileMode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

using internal::DirectoryOf;

// The host's disk buffers. The channels hand over their 512-byte blocks; the
// host gathers them into blocks of kHostBlock before the system is asked, as
// the disk buffers of DOS would, and reads ahead a block at a time. Pending
// writes reach the file before any other operation on it, and a failed write
// drops what was pending (it can never be written).
constexpr std::size_t kHostBlock = 64 * 1024;

struct BlockCache {
  // kHostBlock bytes, made at the first use and never cleared: reading, the
  // block read ahead; writing, the pending bytes.
  std::unique_ptr<char[]> block;
  std::size_t size = 0;  // the bytes of `block` in use
  std::size_t next = 0;  // reading: the first byte not yet delivered
  bool reading = false;

  char* Block() {
    if (!block) block.reset(new char[kHostBlock]);
    return block.get();
  }
};

BlockCache& CacheOf(int fd) {
  static std::vector<BlockCache> caches;  // State: the disk buffers, by descriptor
  const auto index = static_cast<std::size_t>(fd);
  if (caches.size() <= index) caches.resize(index + 1);
  return caches[index];
}

DosError WriteOut(int fd, const char* buffer, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, buffer, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError(Operation::Write);
    }
    if (n == 0) return dos::kDiskFull;  // the disk takes nothing more
    buffer += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Brings the file up to date with the cache: pending writes written out, a
// block read ahead given back (the file position returns to the first byte
// not delivered).
DosError Settle(int fd) {
  BlockCache& c = CacheOf(fd);
  DosError error = 0;
  if (c.reading) {
    const std::size_t unread = c.size - c.next;
    if (unread > 0 && ::lseek(fd, -static_cast<off_t>(unread), SEEK_CUR) < 0) {
      error = LastError(Operation::Other);
    }
    c.reading = false;
  } else if (c.size > 0) {
    error = WriteOut(fd, c.block.get(), c.size);
  }
  c.size = 0;
  c.next = 0;
  return error;
}

// What may be opened: a regular file only. A catalogue or a listing that
// stands as a pipe, a device, a socket or a directory is refused, so that a
// nightly run never waits on one or writes into one.
bool Openable(const struct stat& st) { return S_ISREG(st.st_mode); }

// A regular file without any write bit: read-only, for every user.
bool ReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

// What stands at the path before it is opened: 0 when it may be opened or
// nothing is there, 75 when it is anything else, so that no pipe or device
// is opened as a file.
DosError NotOpenableFirst(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;  // the open tells what is wrong
  return Openable(st) ? 0 : dos::kPathFileAccessError;
}

// Opens without waiting, whatever stands there by the time of the open: a
// pipe without its other end would hold the open (here it refuses it,
// ENXIO, or it is closed again when pipes are not wanted). The descriptor
// then waits on reads and writes as any other.
DosError OpenWithoutWaiting(const std::string& path, int flags, Operation operation, int& fd) {
  // What stands there is looked at first: anything but a regular file, and
  // a read-only file, is refused before an open that could wait on a pipe
  // or truncate the file.
  struct stat before;
  if (::stat(path.c_str(), &before) == 0 && (!Openable(before) || ReadOnly(before))) {
    return dos::kPathFileAccessError;
  }
  fd = OpenRetrying(path.c_str(), flags | O_NONBLOCK);
  if (fd < 0) return errno == ENXIO ? dos::kPathFileAccessError : LastError(operation);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !Openable(st) || ReadOnly(st) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    fd = -1;
    return dos::kPathFileAccessError;
  }
  return 0;
}

mode_t CurrentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

DosError OpenForInput(const std::string& host_path, FileHandle& handle, Accept accept) {
  int fd = -1;
  if (accept == Accept::RegularFile) {
    if (DosError error = NotOpenableFirst(host_path); error != 0) return error;
    fd = OpenRetrying(host_path.c_str(), O_RDONLY | O_NONBLOCK);
  } else {
    // A pipe without its other end would hold the open: opened without
    // waiting, then read as any file (a pipe with no writer reads as empty).
    fd = OpenRetrying(host_path.c_str(), O_RDONLY | O_NONBLOCK);
  }
  if (fd < 0) {
    // Missing is "File not found" only when the directory is there.
    int error = errno;
    std::string dir = DirectoryOf(host_path);
    struct stat st;
    if (error == ENOENT && !dir.empty() &&
        (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
      return dos::kPathNotFound;
    }
    return DosErrorFromErrno(error, Operation::OpenInput);
  }
  // A directory opens read-only on the host; DOS refuses it as a file.
  struct stat st;
  const bool regular = accept == Accept::RegularFile;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (regular && !S_ISREG(st.st_mode)) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return dos::kPathFileAccessError;
  }
  handle.fd = fd;
  return 0;
}

DosError OpenForOutput(const std::string& host_path, FileHandle& handle) {
  int fd = -1;
  DosError error =
      OpenWithoutWaiting(host_path, O_WRONLY | O_CREAT | O_TRUNC, Operation::OpenOutput, fd);
  if (error != 0) return error;
  handle.fd = fd;
  return 0;
}

DosError OpenForAppend(const std::string& host_path, FileHandle& handle) {
  int fd = -1;
  DosError error = OpenWithoutWaiting(host_path, O_RDWR | O_CREAT, Operation::OpenAppend, fd);
  if (error != 0) return error;
  handle.fd = fd;
  return 0;
}

DosError OpenTemporaryBeside(const std::string& host_path, FileHandle& handle,
                             std::string& temp_path) {
  // An existing target must be one that may be written: replacing a
  // read-only file by renaming over it would bypass its protection. The
  // probe opens it without emptying it.
  struct stat target;
  bool exists = false;
  if (DosError error = NotOpenableFirst(host_path); error != 0) return error;
  int probe = OpenRetrying(host_path.c_str(), O_WRONLY | O_NONBLOCK);
  if (probe >= 0) {
    bool ok = ::fstat(probe, &target) == 0;
    ::close(probe);
    if (!ok) return LastError(Operation::OpenOutput);
    exists = true;
  } else if (errno == ENXIO) {
    // A pipe that nobody reads, put in the catalogue's place meanwhile.
    return dos::kPathFileAccessError;
  } else if (errno != ENOENT) {
    return LastError(Operation::OpenOutput);
  }
  if (exists && (!S_ISREG(target.st_mode) || ReadOnly(target))) return dos::kPathFileAccessError;

  // A dot-name: the DOS view of the directory never shows it, so a
  // temporary file left by a killed run is never taken for a board file;
  // named after its target, so that the next run on it can remove it.
  std::string name = TemporaryPattern(host_path);
  const internal::QuietChange quiet(name);  // a hidden name
  int fd = ::mkstemp(name.data());
  if (fd < 0) return LastError(Operation::OpenOutput);
  mode_t mode = exists ? (target.st_mode & 07777) : (kNewFileMode & ~CurrentUmask());
  if (::fchmod(fd, mode) != 0) {
    DosError error = LastError(Operation::OpenOutput);
    ::close(fd);
    ::unlink(name.c_str());
    return error;
  }
  if (exists) {
    // Keep owner and group where the host allows it; a plain user may only
    // change the group to one of its own, which is all that is tried.
    if (::fchown(fd, target.st_uid, target.st_gid) != 0) {
      (void)!::fchown(fd, static_cast<uid_t>(-1), target.st_gid);
    }
  }
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  handle.fd = fd;
  temp_path = name;
  return 0;
}

DosError OpenReplaced(const std::string& host_path, FileHandle& handle) {
  handle.fd = -1;
  // Opened for writing as well, so that a file that may not be written is
  // refused here, as the probe of OpenTemporaryBeside would refuse it.
  int fd = OpenRetrying(host_path.c_str(), O_RDWR | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return 0;
    if (errno != EACCES) return LastError(Operation::OpenOutput);
    // Perhaps writable but not readable: the probe decides.
    fd = OpenRetrying(host_path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return LastError(Operation::OpenOutput);
    ::close(fd);
    return 0;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    DosError error = LastError(Operation::OpenOutput);
    ::close(fd);
    return error;
  }
  if (!S_ISREG(st.st_mode) || ReadOnly(st)) {
    ::close(fd);
    return dos::kPathFileAccessError;
  }
  handle.fd = fd;
  return 0;
}

bool IsReadOnlyFile(const std::string& host_path) {
  struct stat st;
  return ::stat(host_path.c_str(), &st) == 0 && ReadOnly(st);
}

DosError ProbeWritable(const std::string& host_path, Writing how) {
  // Asked as the open would be: with the process's effective user and groups.
  const auto refused = [](const std::string& path, int mode) {
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) != 0;
  };
  struct stat st;
  const bool exists = ::stat(host_path.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode) || ReadOnly(st)) return dos::kPathFileAccessError;
    if (!S_ISREG(st.st_mode)) return 0;
    if (refused(host_path, W_OK)) return LastError(Operation::OpenOutput);
    if (how == Writing::InPlace) return 0;
  } else if (errno != ENOENT) {
    return LastError(Operation::OpenOutput);
  }
  // A new file, or the temporary file of a replacement, is made in the
  // directory.
  const std::string dir = DirectoryOf(host_path);
  const std::string where = dir.empty() ? "." : dir;
  struct stat dst;
  if (::stat(where.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) return dos::kPathNotFound;
  if (refused(where, W_OK | X_OK)) return LastError(Operation::OpenOutput);
  return 0;
}

Refusal WhatRefusesWriting(const std::string& host_path, Writing how) {
  struct stat st;
  const bool exists = ::stat(host_path.c_str(), &st) == 0;
  if (exists && ReadOnly(st)) return Refusal::ReadOnlyFile;
  if (exists && ::faccessat(AT_FDCWD, host_path.c_str(), W_OK, AT_EACCESS) != 0) {
    return Refusal::File;
  }
  if (exists && how == Writing::InPlace) return Refusal::None;
  const std::string dir = DirectoryOf(host_path);
  if (::faccessat(AT_FDCWD, dir.empty() ? "." : dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return Refusal::Directory;
  }
  return Refusal::None;
}

std::string LinkTarget(const std::string& host_path) {
  struct stat st;
  if (::lstat(host_path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return host_path;
  std::string target = RealPath(host_path);
  return target.empty() ? host_path : target;
}

// The new text was synced before (SyncFile), so after a crash the name holds
// either the old file or the whole new one; the directory is not synced as
// well, which would only make the new one certain at the cost of a disk
// wait per catalogue.
DosError ReplaceWith(const std::string& temp_path, const std::string& host_path) {
  // A file that was there is replaced by one of its name: the directory
  // holds the names it held.
  struct stat st;
  std::optional<internal::QuietChange> quiet;
  if (::lstat(host_path.c_str(), &st) == 0) quiet.emplace(host_path);
  if (::rename(temp_path.c_str(), host_path.c_str()) != 0) return LastError(Operation::Other);
  return 0;
}

void RemoveFile(const std::string& host_path) {
  const auto slash = host_path.find_last_of('/');
  const bool hidden = host_path.compare(slash == std::string::npos ? 0 : slash + 1, 1, ".") == 0;
  std::optional<internal::QuietChange> quiet;
  if (hidden) quiet.emplace(host_path);
  ::unlink(host_path.c_str());
}

bool IsDeviceOrPipe(const std::string& host_path) {
  struct stat st;
  return ::stat(host_path.c_str(), &st) == 0 &&
         (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as the ones below it are open.
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

FileIdentity IdentifyFile(const std::string& host_path) {
  FileIdentity id;
  id.known = true;
  struct stat st;
  if (::stat(host_path.c_str(), &st) == 0) {
    id.exists = true;
    id.regular = S_ISREG(st.st_mode);
    id.stream = S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode);
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
  }
  // Where a symbolic link that leads nowhere yet would have the file created.
  std::string path = host_path;
  for (int hop = 0; hop < 40; ++hop) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) break;
    const std::string to(target, static_cast<std::size_t>(n));
    path = to.front() == '/' ? to : DirectoryOf(path) + to;
  }
  const std::string dir = DirectoryOf(path);
  std::string place = RealPath(dir.empty() ? "." : dir);
  if (place.empty()) {
    place = !dir.empty() && dir.front() == '/' ? dir : CurrentDirectory() + "/" + dir;
  }
  if (place.empty() || place.back() != '/') place += '/';
  place += path.substr(dir.size());
  FoldNameInPlace(place);
  id.place = std::move(place);
  return id;
}

DosError ReadFile(FileHandle handle, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  BlockCache& c = CacheOf(handle.fd);
  if (!c.reading) {
    if (DosError error = Settle(handle.fd); error != 0) return error;
    c.reading = true;
  }
  if (c.next == c.size) {
    c.size = 0;
    c.next = 0;
    ssize_t n;
    do {
      n = ::read(handle.fd, c.Block(), kHostBlock);
      // An interrupt ends a read that waits on a pipe; the caller acts on it.
    } while (n < 0 && errno == EINTR && InterruptSignal() == 0);
    if (n < 0) return LastError(Operation::Read);
    c.size = static_cast<std::size_t>(n);
  }
  got = std::min(size, c.size - c.next);
  if (got > 0) std::memcpy(buffer, c.block.get() + c.next, got);
  c.next += got;
  return 0;
}

DosError WriteFile(FileHandle handle, const char* buffer, std::size_t size) {
  BlockCache& c = CacheOf(handle.fd);
  if (c.reading || c.size + size > kHostBlock) {
    if (DosError error = Settle(handle.fd); error != 0) return error;
  }
  if (size >= kHostBlock) return WriteOut(handle.fd, buffer, size);
  if (size > 0) std::memcpy(c.Block() + c.size, buffer, size);
  c.size += size;
  return 0;
}

void DiscardWrites(FileHandle handle) {
  if (handle.fd < 0) return;  // no file, no buffers: another file's are not this one's
  BlockCache& c = CacheOf(handle.fd);
  if (!c.reading) c.size = 0;
}

DosError SeekTo(FileHandle handle, std::int64_t position) {
  if (DosError error = Settle(handle.fd); error != 0) return error;
  if (::lseek(handle.fd, static_cast<off_t>(position), SEEK_SET) < 0) {
    return LastError(Operation::Other);
  }
  return 0;
}

DosError FileSize(FileHandle handle, std::int64_t& size) {
  if (DosError error = Settle(handle.fd); error != 0) return error;
  struct stat st;
  if (::fstat(handle.fd, &st) != 0) return LastError(Operation::Other);
  size = static_cast<std::int64_t>(st.st_size);
  return 0;
}

DosError Truncate(FileHandle handle, std::int64_t size) {
  if (DosError error = Settle(handle.fd); error != 0) return error;
  int r;
  do {
    r = ::ftruncate(handle.fd, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : LastError(Operation::Write);
}

DosError FlushFile(FileHandle handle) { return Settle(handle.fd); }

DosError SyncFile(FileHandle handle) {
  if (DosError error = Settle(handle.fd); error != 0) return error;
  if (::fsync(handle.fd) == 0) return 0;
  // Devices and pipes have nothing to sync.
  if (errno == EINVAL || errno == EROFS) return 0;
  return LastError(Operation::Write);
}

DosError CloseFile(FileHandle& handle) {
  if (handle.fd < 0) return 0;
  DosError error = Settle(handle.fd);
  CacheOf(handle.fd) = BlockCache();
  int r = ::close(handle.fd);
  handle.fd = -1;
  // On Linux the descriptor is gone even when close is interrupted.
  if (error == 0 && r != 0 && errno != EINTR) error = LastError(Operation::Close);
  return error;
}

void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace host
