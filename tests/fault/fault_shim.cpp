// A fault of the host for the end-to-end cases, put in front of the C library
// with LD_PRELOAD: QELT_FAULT="<call> <name> <errno> [<count>]" makes the
// first <count> (1 when not given, 0 for every one) calls of <call> whose
// path, without trailing slashes, ends with <name> (is <name>, when it is
// written with a leading "=") fail with <errno> (EIO,
// EACCES, ENOMEM, EMFILE, ENOSPC or a number). <call> is opendir, stat (for
// stat and fstatat alike), open, rename or link (whose new name is the path),
// fsync or close (the path of the descriptor; a close that fails has closed
// the descriptor, as the kernel's does); "<call>@<n>" lets the first n-1
// matching calls pass and fails from the n-th on. A <name> that ends with
// "*" matches a path whose last part starts with what stands before the
// star (".all.txt.qelt-*": the temporary files of all.txt).
//
// QELT_FAULT="kill <n>" instead ends the process with SIGKILL at its n-th
// change of a file: a write, fsync, rename, link, unlink or ftruncate on a
// descriptor above standard error or on a path, counted from 1, before the
// call is made; QELT_FAULT="stop <n>" stops it there with SIGSTOP instead,
// for a test to look at it halfway and then let it go on (SIGCONT).
//
// QELT_CLOCK="<seconds since 1970>" stops the wall clock (clock_gettime of
// CLOCK_REALTIME) at that second, so that a run's dates and times are the
// same on every day the case runs. Every other call passes through untouched.
//
// QELT_TRACE=<file> appends one line to <file> for each fsync, fdatasync,
// rename, renameat, renameat2, link and flock the process makes, in the order made:
// the call, then the path or paths it acts on (a descriptor's path read from
// /proc/self/fd), so that a test can check the order of a run's syncs,
// renames and locks. A sync's line is written when the sync has ended (a sync
// may run on a thread of its own), every other line before the call: a sync
// line in front of a rename line means that the sync was over when the rename
// began.
//
// The calls may come from more than one thread; the fault's counts are kept
// under a lock.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace {

struct Fault {
  std::string call;
  std::string name;
  int error = 0;
  long skip = 0;  // matching calls that still pass before the first to fail
  long left = 0;  // calls still to fail; -1: every one
  bool active = false;
  long killAt = 0;  // "kill <n>": the change that ends the process
  int signal = SIGKILL;  // SIGSTOP for "stop <n>"
  long changes = 0;
};

int ErrorNumber(const std::string& text) {
  if (text == "EIO") return EIO;
  if (text == "EACCES") return EACCES;
  if (text == "ENOMEM") return ENOMEM;
  if (text == "EMFILE") return EMFILE;
  if (text == "ENOSPC") return ENOSPC;
  return std::atoi(text.c_str());
}

Fault& TheFault() {
  static Fault fault = [] {
    Fault f;
    const char* setting = std::getenv("QELT_FAULT");
    if (setting == nullptr) return f;
    std::string words[4];
    int n = 0;
    for (const char* p = setting; *p != '\0' && n < 4;) {
      while (*p == ' ') ++p;
      const char* start = p;
      while (*p != '\0' && *p != ' ') ++p;
      if (p > start) words[n++] = std::string(start, p);
    }
    if (n == 2 && (words[0] == "kill" || words[0] == "stop")) {
      f.killAt = std::atol(words[1].c_str());
      f.signal = words[0] == "kill" ? SIGKILL : SIGSTOP;
      return f;
    }
    if (n < 3) return f;
    f.call = words[0];
    if (auto at = f.call.find('@'); at != std::string::npos) {
      f.skip = std::atol(f.call.c_str() + at + 1) - 1;
      f.call.resize(at);
    }
    f.name = words[1];
    f.error = ErrorNumber(words[2]);
    f.left = n == 4 ? std::atol(words[3].c_str()) : 1;
    if (f.left == 0) f.left = -1;
    f.active = f.error != 0;
    return f;
  }();
  return fault;
}

std::mutex& FaultLock() {
  static std::mutex lock;
  return lock;
}

// True when this call is one to fail; errno is then set.
bool Fails(const char* call, const char* path) {
  const std::lock_guard<std::mutex> hold(FaultLock());
  Fault& f = TheFault();
  if (!f.active || f.left == 0 || f.call != call || path == nullptr) return false;
  std::string_view p = path;
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  const bool whole = !f.name.empty() && f.name.front() == '=';
  const bool start = !f.name.empty() && f.name.back() == '*';
  std::string_view name = whole ? std::string_view(f.name).substr(1) : f.name;
  if (start) {
    name.remove_suffix(1);
    const std::size_t slash = p.find_last_of('/');
    if (p.substr(slash == std::string_view::npos ? 0 : slash + 1).substr(0, name.size()) != name) {
      return false;
    }
  } else if (whole ? p != name
                   : p.size() < name.size() || p.substr(p.size() - name.size()) != name) {
    return false;
  }
  if (f.skip > 0) {
    --f.skip;
    return false;
  }
  if (f.left > 0) --f.left;
  errno = f.error;
  return true;
}

template <typename F>
F Next(const char* symbol) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, symbol));
}

// The path a descriptor stands for, as the kernel names it.
std::string PathOf(int fd) {
  char buffer[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  return n < 0 ? "?" : std::string(buffer, static_cast<size_t>(n));
}

// A path relative to a directory descriptor, made absolute.
std::string PathAt(int dir, const char* path) {
  if (path == nullptr) return "?";
  if (path[0] == '/') return path;
  if (dir != AT_FDCWD) return PathOf(dir) + "/" + path;
  char cwd[4096];
  return std::string(::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?") + "/" + path;
}

// One more change of a file; the one asked for ends the process.
void Change() {
  const std::lock_guard<std::mutex> hold(FaultLock());
  Fault& f = TheFault();
  if (f.killAt > 0 && ++f.changes == f.killAt) ::kill(::getpid(), f.signal);
}

void Trace(const std::string& line) {
  static const char* file = std::getenv("QELT_TRACE");
  if (file == nullptr) return;
  const int saved = errno;
  static auto open_next = Next<int (*)(const char*, int, ...)>("open");
  const int fd = open_next(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    const std::string text = line + "\n";
    if (::write(fd, text.data(), text.size()) < 0) {
      // A trace that cannot be written shows as a missing line.
    }
    ::close(fd);
  }
  errno = saved;
}

// open and open64 alike: the mode is there only for a call that can create
// the file; a fault for "open" fails either.
using OpenCall = int (*)(const char*, int, ...);
int Open(OpenCall next, const char* path, int flags, va_list args) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    mode = static_cast<mode_t>(va_arg(args, int));
  }
  if (Fails("open", path)) return -1;
  return next(path, flags, mode);
}

}  // namespace

extern "C" {

int fsync(int fd) {
  static auto next = Next<int (*)(int)>("fsync");
  const std::string path = PathOf(fd);
  if (fd > 2) Change();
  const int result = Fails("fsync", path.c_str()) ? -1 : next(fd);
  Trace("fsync " + path);
  return result;
}

int fdatasync(int fd) {
  static auto next = Next<int (*)(int)>("fdatasync");
  const std::string path = PathOf(fd);
  const int result = next(fd);
  Trace("fdatasync " + path);
  return result;
}

int rename(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  Trace("rename " + PathAt(AT_FDCWD, from) + " " + PathAt(AT_FDCWD, to));
  Change();
  if (Fails("rename", to)) return -1;
  return next(from, to);
}

int link(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("link");
  Trace("link " + PathAt(AT_FDCWD, from) + " " + PathAt(AT_FDCWD, to));
  Change();
  if (Fails("link", to)) return -1;
  return next(from, to);
}

int close(int fd) {
  static auto next = Next<int (*)(int)>("close");
  if (fd <= 2 || TheFault().call != "close") return next(fd);
  const std::string path = PathOf(fd);
  const int result = next(fd);
  if (Fails("close", path.c_str())) return -1;
  return result;
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
  Trace("rename " + PathAt(from_dir, from) + " " + PathAt(to_dir, to));
  return next(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  static auto next = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  Trace("rename " + PathAt(from_dir, from) + " " + PathAt(to_dir, to));
  return next(from_dir, from, to_dir, to, flags);
}

int flock(int fd, int operation) {
  static auto next = Next<int (*)(int, int)>("flock");
  const bool unlock = (operation & LOCK_UN) != 0;
  Trace(std::string(unlock ? "unlock " : "flock ") + PathOf(fd));
  return next(fd, operation);
}

DIR* opendir(const char* path) {
  static auto next = Next<DIR* (*)(const char*)>("opendir");
  if (Fails("opendir", path)) return nullptr;
  return next(path);
}

int stat(const char* path, struct stat* st) {
  static auto next = Next<int (*)(const char*, struct stat*)>("stat");
  if (Fails("stat", path)) return -1;
  return next(path, st);
}

int fstatat(int dir, const char* path, struct stat* st, int flags) {
  static auto next = Next<int (*)(int, const char*, struct stat*, int)>("fstatat");
  if (Fails("stat", path)) return -1;
  return next(dir, path, st, flags);
}

int clock_gettime(clockid_t clock, struct timespec* ts) {
  static auto next = Next<int (*)(clockid_t, struct timespec*)>("clock_gettime");
  static const char* fixed = std::getenv("QELT_CLOCK");
  if (fixed == nullptr || clock != CLOCK_REALTIME) return next(clock, ts);
  ts->tv_sec = static_cast<time_t>(std::atoll(fixed));
  ts->tv_nsec = 0;
  return 0;
}

ssize_t write(int fd, const void* buffer, size_t size) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd > 2) Change();
  return next(fd, buffer, size);
}

int ftruncate(int fd, off_t size) {
  static auto next = Next<int (*)(int, off_t)>("ftruncate");
  if (fd > 2) Change();
  return next(fd, size);
}

int unlink(const char* path) {
  static auto next = Next<int (*)(const char*)>("unlink");
  Change();
  return next(path);
}

int open(const char* path, int flags, ...) {
  static auto next = Next<OpenCall>("open");
  va_list args;
  va_start(args, flags);
  const int fd = Open(next, path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  static auto next = Next<OpenCall>("open64");
  va_list args;
  va_start(args, flags);
  const int fd = Open(next, path, flags, args);
  va_end(args);
  return fd;
}

}  // extern "C"
