#pragma once
// Test support: a scratch directory, made fresh for one test and removed with
// everything in it at its end; optionally the current directory meanwhile.

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace support {

class ScratchDir {
 public:
  enum class Enter { No, Yes };

  // A new directory "qelt-<what>-XXXXXX" in the system's temporary folder;
  // with Enter::Yes the current directory until the end.
  explicit ScratchDir(const std::string& what = "test", Enter enter = Enter::No) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("qelt-" + what + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    if (enter == Enter::Yes) {
      old_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!old_.empty()) std::filesystem::current_path(old_, ignored);
    // Entries made read-only by a test are opened up again to be removed.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The path as a text, without a separator at its end.
  std::string Dir() const { return path_.string(); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  // A file of the directory (a relative name) with these bytes.
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  // The bytes of a file; empty when there is none.
  std::string Get(const std::string& name) const { return Contents(path_ / name); }

  static std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path old_;
};

}  // namespace support
