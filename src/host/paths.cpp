// DOS-style path names on the host: both separators, case-insensitive
// components, no drives.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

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
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path, bool& is_directory) {
  struct stat st;
  if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) return false;
  is_directory = S_ISDIR(st.st_mode);
  return true;
}

// The entry of `dir` (a host directory prefix, "" or ending with '/') whose
// name equals `component`: the byte-equal one when it exists, else the first
// in byte order that is equal with a to z folded. Empty when there is none.
std::string FindComponent(const std::string& dir, const std::string& component) {
  bool is_directory = false;
  if (Exists(dir + component, is_directory)) return component;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::string();
  std::string best;
  while (struct dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (FoldEqual(name, component) && (best.empty() || name < best)) best = name;
  }
  ::closedir(d);
  return best;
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

// Walks the directory components; false when one is missing or not a
// directory.
bool WalkDirectories(const Split& split, std::string& dir) {
  dir.clear();
  if (split.absolute) dir.push_back('/');
  for (const std::string& component : split.directories) {
    std::string found = component;
    if (component != "." && component != "..") {
      found = FindComponent(dir, component);
      if (found.empty()) return false;
    }
    bool is_directory = false;
    if (!Exists(dir + found, is_directory) || !is_directory) return false;
    dir += found;
    dir += '/';
  }
  return true;
}

}  // namespace

// Walks the directory components of a DOS name into `dir`; a drive prefix or a
// missing directory sets the result's error to 76 and gives false.
static bool WalkDos(std::string_view dos_name, const Split& split, std::string& dir,
                    ResolvedPath& result) {
  if (HasDrivePrefix(dos_name) || !WalkDirectories(split, dir)) {
    result.error = dos::kPathNotFound;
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
  if (!WalkDos(dos_name, split, dir, result)) return result;
  if (split.last.empty() || split.last == "." || split.last == "..") {
    // A name that ends with a separator, "." or "..": the directory itself.
    result.host_path = dir + split.last;
    if (result.host_path.empty()) result.host_path.push_back('.');
    bool is_directory = false;
    result.exists = Exists(result.host_path, is_directory);
    return result;
  }
  std::string found = FindComponent(dir, split.last);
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

}  // namespace host
