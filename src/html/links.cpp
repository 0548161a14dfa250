// Where a file of an area is found on the web: the board's root is the
// working directory, and an area's directory below it is the same path on
// the web server.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "html/html.h"

namespace html {
namespace {

// The parts of a "/"-separated path, "." and empty parts dropped and ".."
// taking back the part before it; false when ".." climbs above the first.
bool Normalise(std::string_view path, std::vector<std::string_view>& parts) {
  std::size_t from = 0;
  while (from <= path.size()) {
    std::size_t to = path.find('/', from);
    if (to == std::string_view::npos) to = path.size();
    const std::string_view part = path.substr(from, to - from);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    from = to + 1;
  }
  return true;
}

}  // namespace

std::optional<std::string> LinkDirectory(std::string_view hostDir, std::string_view workingDir) {
  const bool absolute = !hostDir.empty() && hostDir.front() == '/';
  // Without the working directory an absolute path cannot be placed.
  if (workingDir.empty() && absolute) return std::nullopt;
  std::vector<std::string_view> root;
  if (!Normalise(workingDir, root)) return std::nullopt;
  std::vector<std::string_view> parts;
  // A relative directory is read from the root, so that ".." can lead out
  // of it and back in again.
  std::string joined;
  if (!absolute) {
    joined.assign(workingDir);
    joined += '/';
  }
  joined += hostDir;
  if (!Normalise(joined, parts)) return std::nullopt;
  if (parts.size() < root.size()) return std::nullopt;
  for (std::size_t i = 0; i < root.size(); ++i) {
    if (parts[i] != root[i]) return std::nullopt;
  }
  std::string below;
  for (std::size_t i = root.size(); i < parts.size(); ++i) {
    below += parts[i];
    below += '/';
  }
  return below;
}

std::string FileAddress(std::string_view base, const std::optional<std::string>& directory,
                        std::string_view hostName) {
  std::string address(base);
  if (directory) {
    const std::string_view dir = *directory;
    std::size_t from = 0;
    while (from < dir.size()) {
      std::size_t to = dir.find('/', from);
      if (to == std::string_view::npos) to = dir.size();
      AppendPercentEncoded(address, dir.substr(from, to - from));
      address += '/';
      from = to + 1;
    }
  }
  AppendPercentEncoded(address, hostName);
  return address;
}

}  // namespace html
