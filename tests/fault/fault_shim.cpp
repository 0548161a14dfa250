// A fault of the host for the end-to-end cases, put in front of the C library
// with LD_PRELOAD: QELT_FAULT="<call> <name> <errno> [<count>]" makes the
// first <count> (1 when not given, 0 for every one) calls of <call> whose
// path, without trailing slashes, ends with <name> (is <name>, when it is
// written with a leading "=") fail with <errno> (EIO,
// EACCES, ENOMEM, EMFILE or a number). <call> is opendir, or stat for stat
// and fstatat alike. Every other call passes through untouched.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct Fault {
  std::string call;
  std::string name;
  int error = 0;
  long left = 0;  // calls still to fail; -1: every one
  bool active = false;
};

int ErrorNumber(const std::string& text) {
  if (text == "EIO") return EIO;
  if (text == "EACCES") return EACCES;
  if (text == "ENOMEM") return ENOMEM;
  if (text == "EMFILE") return EMFILE;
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
    if (n < 3) return f;
    f.call = words[0];
    f.name = words[1];
    f.error = ErrorNumber(words[2]);
    f.left = n == 4 ? std::atol(words[3].c_str()) : 1;
    if (f.left == 0) f.left = -1;
    f.active = f.error != 0;
    return f;
  }();
  return fault;
}

// True when this call is one to fail; errno is then set.
bool Fails(const char* call, const char* path) {
  Fault& f = TheFault();
  if (!f.active || f.left == 0 || f.call != call || path == nullptr) return false;
  std::string_view p = path;
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  const bool whole = !f.name.empty() && f.name.front() == '=';
  const std::string_view name = whole ? std::string_view(f.name).substr(1) : f.name;
  if (whole ? p != name : p.size() < name.size() || p.substr(p.size() - name.size()) != name) {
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

}  // namespace

extern "C" {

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

}  // extern "C"
