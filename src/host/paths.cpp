// DOS-style path names on the host: both separators, case-insensitive
// components, no drives.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace host {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool FoldEqual(std::string_view a, std::string_view b) {
  if (BoardCharset() != Charset::Cp437) return FoldName(a) == FoldName(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// Whether the path names an entry: 0 with the answer (and whether it is a
// directory), or the number of the failure when the host cannot tell.
DosError Exists(const std::string& path, bool& exists, bool& is_directory) {
  struct stat st;
  exists = is_directory = false;
  if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) {
    return NothingThere(errno) ? 0 : DosErrorFromErrno(errno, Operation::Search);
  }
  exists = true;
  is_directory = S_ISDIR(st.st_mode);
  return 0;
}

// The entry of `dir` (a host directory prefix, "" or ending with '/') whose
// name equals `component`: the byte-equal one when it exists, else the first
// in byte order that is equal with a to z folded; `found` is empty when there
// is none. A directory that cannot be listed gives the number of the
// failure: whether it holds the name in another case cannot be told.
DosError FindComponent(const std::string& dir, const std::string& component, std::string& found) {
  found.clear();
  bool exists = false, is_directory = false;
  if (DosError error = Exists(dir + component, exists, is_directory); error != 0) return error;
  if (exists) {
    found = component;
    return 0;
  }
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return NothingThere(errno) ? 0 : DosErrorFromErrno(errno, Operation::Search);
  DosError error = 0;
  for (;;) {
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (e == nullptr) {
      if (errno != 0) error = DosErrorFromErrno(errno, Operation::Search);
      break;
    }
    std::string_view name = e->d_name;
    if (FoldEqual(name, component) && (found.empty() || name < found)) found = name;
  }
  ::closedir(d);
  if (error != 0) found.clear();
  return error;
}

struct Split {
  bool absolute = false;
  std::vector<std::string> directories;  // empty components dropped
  std::string last;                      // "" when the name ends with a separator
};

Split SplitPath(std::string_view name) {
  Split split;
  split.absolute = !name.empty() && IsSeparator(name.front());
  std::string current;
  std::vector<std::string> parts;
  for (char c : name) {
    if (IsSeparator(c)) {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  split.last = current;
  for (std::string& p : parts) {
    if (!p.empty()) split.directories.push_back(std::move(p));
  }
  return split;
}

// Walks the directory components: 0, 76 when one is missing or not a
// directory, or the number of a failure to read one.
DosError WalkDirectories(const Split& split, std::string& dir) {
  dir.clear();
  if (split.absolute) dir.push_back('/');
  for (const std::string& component : split.directories) {
    std::string found = component;
    if (component != "." && component != "..") {
      if (DosError error = FindComponent(dir, component, found); error != 0) return error;
      if (found.empty()) return dos::kPathNotFound;
    }
    bool exists = false, is_directory = false;
    if (DosError error = Exists(dir + found, exists, is_directory); error != 0) return error;
    if (!is_directory) return dos::kPathNotFound;
    dir += found;
    dir += '/';
  }
  return 0;
}

}  // namespace

// Walks the directory components of a DOS name into `dir`; a drive prefix or a
// missing directory sets the result's error to 76, a directory that could not
// be read to the number of the failure, and gives false.
static bool WalkDos(std::string_view dos_name, const Split& split, std::string& dir,
                    ResolvedPath& result) {
  result.error = HasDrivePrefix(dos_name) ? dos::kPathNotFound : WalkDirectories(split, dir);
  if (result.error != 0) {
    dir.clear();
    return false;
  }
  return true;
}

bool IsValidDosName(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 32) return false;
    switch (c) {
      case '"': case '+': case ',': case ';': case '<': case '=': case '>':
      case '[': case ']': case '|': case '*': case '?':
        return false;
      case ':':
        if (!(i == 1 && HasDrivePrefix(name))) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

bool HasDrivePrefix(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return false;
  char c = FoldCase(name[0]);
  return c >= 'A' && c <= 'Z';
}

ResolvedPath ResolvePath(std::string_view dos_name) {
  ResolvedPath result;
  Split split = SplitPath(dos_name);
  std::string dir;
  if (split.last.empty() || split.last == "." || split.last == "..") {
    // A name that ends with a separator, "." or "..": the directory itself.
    if (!WalkDos(dos_name, split, dir, result)) return result;
    result.host_path = dir + split.last;
    if (result.host_path.empty()) result.host_path.push_back('.');
    bool is_directory = false;
    result.error = Exists(result.host_path, result.exists, is_directory);
    return result;
  }
  std::size_t dir_end = dos_name.size();
  while (dir_end > 0 && !IsSeparator(dos_name[dir_end - 1])) --dir_end;
  std::string found;
  if (dir_end > 0) {
    // A file in a directory: the directory's walk is made once and kept, as
    // for the searches in it, and made again when the file is not found in
    // the directory it gave (the directory may have gone since).
    const std::string_view dos_dir = dos_name.substr(0, dir_end);
    ResolvedPath directory = ResolveKeptDirectory(dos_dir);
    if (directory.error == 0) {
      directory.error = FindComponent(directory.host_path, split.last, found);
    }
    if (directory.error == 0 && found.empty()) {
      directory = ResolveKeptDirectory(dos_dir, true);
      if (directory.error == 0) {
        directory.error = FindComponent(directory.host_path, split.last, found);
      }
    }
    if (directory.error != 0) {
      result.error = directory.error;
      return result;
    }
    dir = std::move(directory.host_path);
  } else {
    if (!WalkDos(dos_name, split, dir, result)) return result;
    result.error = FindComponent(dir, split.last, found);
    if (result.error != 0) return result;
  }
  result.exists = !found.empty();
  result.host_path = dir + (result.exists ? found : split.last);
  return result;
}

ResolvedPath ResolveDirectory(std::string_view dos_path) {
  ResolvedPath result;
  Split split = SplitPath(dos_path);
  if (!split.last.empty()) split.directories.push_back(split.last);
  if (!WalkDos(dos_path, split, result.host_path, result)) return result;
  result.exists = true;
  return result;
}

std::string RealPath(const std::string& host_path) {
  std::string real;
  if (char* resolved = ::realpath(host_path.c_str(), nullptr)) {
    real = resolved;
    std::free(resolved);
  }
  return real;
}

std::string CurrentDirectory() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
}

DosError ChangeDirectory(std::string_view dos_path) {
  const ResolvedPath directory = ResolveDirectory(dos_path);
  if (directory.error != 0) return directory.error;
  const std::string path = directory.host_path.empty() ? "." : directory.host_path;
  if (::chdir(path.c_str()) != 0) return DosErrorFromErrno(errno, Operation::Other);
  return 0;
}

}  // namespace host
