#pragma once
// What the fuzz targets share: a scratch directory of their own, a quiet
// console, and a file written in one go.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/host.h"

namespace fuzz {

// A fresh directory below $TMPDIR (or /tmp), removed at the end of the
// process; the console goes to /dev/null meanwhile.
class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/qelt-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern + "/";
    host::ConsoleAttach(::open("/dev/null", O_WRONLY | O_CLOEXEC), host::ConsoleDrive::RowModel);
  }
  ~Scratch() {
    const std::string command = "rm -rf '" + dir_ + "'";
    (void)!std::system(command.c_str());
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // The directory, ending with '/'.
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

// Replaces the file with these bytes.
inline void PutFile(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

inline std::string GetFile(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
  std::fclose(f);
  return bytes;
}

}  // namespace fuzz
