// Locks between runs: one run at a time writes a catalogue or a listing.
//
// The lock is an flock(2) lock on the directory that holds the file it
// guards, taken on a descriptor of the directory itself. Nothing is made for
// it, so nothing is left behind by any run, killed or not, and the
// directory's time stamp does not move; a lock goes with the process that
// held it. A directory is one lock for every file of it that a run writes.
// A lock that cannot be taken for any reason but another run holding it is
// an error for the caller, never a run without its lock.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/host.h"
#include "host/quiet_change.h"

namespace host {
namespace {

constexpr std::string_view kTempSuffix = ".qelt-";
constexpr std::size_t kTempUnique = 6;  // the XXXXXX of mkstemp
// The longest name a directory entry may have on the file systems of the
// host (NAME_MAX of Linux, and of most others).
constexpr std::size_t kLongestName = 255;

using internal::DirectoryOf;

std::string LastPart(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int OpenNoCtty(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::string GuardedPath(const std::string& host_path) {
  // A last part that is a link is followed whole; otherwise the real place
  // of the directory, asked for once per run (every area's catalogue is
  // guarded), with the last part behind it.
  struct stat st;
  const bool link = ::lstat(host_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  const std::string dir = DirectoryOf(host_path);
  // State: the real places of the directories guarded so far.
  static std::unordered_map<std::string, std::string> real_dirs;
  auto kept = link ? real_dirs.end() : real_dirs.find(dir);
  if (kept != real_dirs.end()) return kept->second + LastPart(host_path);
  if (char* real = ::realpath(link ? host_path.c_str() : (dir.empty() ? "." : dir.c_str()),
                              nullptr)) {
    std::string path = real;
    std::free(real);
    if (link) return path;
    if (path.back() != '/') path += '/';
    real_dirs.emplace(dir, path);
    return path + LastPart(host_path);
  }
  return host_path;
}

namespace {

// The hidden name part of a target's temporary files: "." and the target's
// last part; where that would make a temporary name longer than the file
// system takes, the last part's first bytes and a hash of the whole of it,
// so that the name still fits and still tells its target.
std::string HiddenPart(const std::string& last) {
  const std::size_t room = kLongestName - 1 - kTempSuffix.size() - kTempUnique;
  if (last.size() <= room) return "." + last;
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : last) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char tag[16];
  std::snprintf(tag, sizeof tag, "~%08x", static_cast<unsigned>(hash));
  return "." + last.substr(0, room - std::strlen(tag)) + tag;
}

}  // namespace

std::string TemporaryPattern(const std::string& host_path) {
  return DirectoryOf(host_path) + HiddenPart(LastPart(host_path)) + std::string(kTempSuffix) +
         std::string(kTempUnique, 'X');
}

DosError OpenLock(const std::string& host_path, FileLock& lock) {
  const std::string guarded = GuardedPath(host_path);
  lock.dir_path = DirectoryOf(guarded);
  const int fd = OpenNoCtty(lock.dir_path.empty() ? "." : lock.dir_path,
                            O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (fd < 0) {
    // A directory that cannot be searched or read is refused access.
    return NothingThere(errno) ? dos::kPathNotFound
                               : DosErrorFromErrno(errno, Operation::OpenAppend);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    DosError error = DosErrorFromErrno(errno, Operation::Other);
    ::close(fd);
    return error;
  }
  lock.fd = fd;
  lock.device = st.st_dev;
  lock.inode = st.st_ino;
  return 0;
}

DosError TryLock(const FileLock& lock, bool& held) {
  int r;
  do {
    r = ::flock(lock.fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  held = r == 0;
  if (r == 0 || errno == EWOULDBLOCK || errno == EAGAIN) return 0;
  // A file system that keeps no locks (ENOLCK, EINVAL) cannot exclude
  // another run: that is no lock.
  return DosErrorFromErrno(errno, Operation::Other);
}

long ProcessId() { return static_cast<long>(::getpid()); }

long LockHolder(const FileLock& lock) {
  // One line per lock: "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF",
  // the holder's pid and the locked file as major:minor (hex) and inode.
  std::FILE* table = std::fopen("/proc/locks", "re");
  if (table == nullptr) return 0;
  long holder = 0;
  const long self = ProcessId();
  char line[256];
  while (holder == 0 && std::fgets(line, sizeof line, table) != nullptr) {
    long pid = 0;
    unsigned major_number = 0, minor_number = 0;
    unsigned long long inode = 0;
    if (std::sscanf(line, "%*d: %*s %*s %*s %ld %x:%x:%llu", &pid, &major_number, &minor_number,
                    &inode) != 4) {
      continue;  // a waiter's line ("-> FLOCK ...") or one of another form
    }
    if (pid > 0 && pid != self && major_number == major(lock.device) &&
        minor_number == minor(lock.device) && inode == lock.inode) {
      holder = pid;
    }
  }
  std::fclose(table);
  return holder;
}

void ReleaseLock(FileLock& lock) {
  if (lock.fd < 0) return;
  ::close(lock.fd);  // the lock goes with the last descriptor
  lock.fd = -1;
}

bool MakeRoomForDescriptors(std::size_t more) {
  // The channels need their own descriptors besides the locks: 255 channels,
  // standard input, output and error, and a few the host keeps open.
  constexpr rlim_t kForChannels = 300;
  rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  const rlim_t wanted = static_cast<rlim_t>(more) + kForChannels;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return true;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) return false;
  limit.rlim_cur = wanted;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

void PauseMilliseconds(int milliseconds) {
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  ::nanosleep(&pause, nullptr);  // an interrupt ends it early; the caller looks
}

int RemoveStaleTemporaries(const std::string& host_path) {
  const std::string guarded = GuardedPath(host_path);
  const std::string dir = DirectoryOf(guarded);
  const std::string prefix = HiddenPart(LastPart(guarded)) + std::string(kTempSuffix);
  auto stale = [&prefix](std::string_view name) {
    return name.size() == prefix.size() + kTempUnique && name.substr(0, prefix.size()) == prefix;
  };
  std::vector<std::string> names;
  DosError error = 0;
  if (std::shared_ptr<const DirView> view = ViewDirectory(dir, error)) {
    for (const std::string& name : view->temporaries) {
      if (stale(name)) names.push_back(name);
    }
  } else {
    // A directory the view cannot be made of (a file of it could not be
    // looked at) is still swept.
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return 0;
    while (struct dirent* e = ::readdir(d)) {
      if (stale(e->d_name)) names.emplace_back(e->d_name);
    }
    ::closedir(d);
  }
  int removed = 0;
  for (const std::string& name : names) {
    const std::string path = dir + name;
    const internal::QuietChange quiet(path);  // a hidden name
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

DosError LinkBeside(const std::string& host_path, std::string& link_path) {
  std::string name = TemporaryPattern(host_path);
  const std::size_t unique = name.size() - kTempUnique;
  constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // State: the generator of the names tried, started from the process and
  // the clock, as mkstemp would.
  static std::uint64_t state = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(now.tv_nsec) ^
           (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
           (static_cast<std::uint64_t>(::getpid()) << 40);
  }();
  // A name taken already (a leftover, or another run's file) is passed over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    std::uint64_t bits = state >> 16;
    for (std::size_t i = 0; i < kTempUnique; ++i) {
      name[unique + i] = kLetters[bits % kLetters.size()];
      bits /= kLetters.size();
    }
    const internal::QuietChange quiet(name);  // a hidden name
    if (::link(host_path.c_str(), name.c_str()) == 0) {
      link_path = name;
      return 0;
    }
    if (errno != EEXIST) {
      return NothingThere(errno) ? dos::kFileNotFound
                                 : DosErrorFromErrno(errno, Operation::Other);
    }
  }
  return DosErrorFromErrno(EEXIST, Operation::Other);
}

}  // namespace host
