// The catalogue line grammar: which lines continue an entry, which name no
// file, and how a file line is cut into its name and its description.

#include <algorithm>
#include <array>
#include <string_view>

#include "area/area.h"
#include "host/host.h"

namespace area {
namespace {

// A line that begins with one of these names no file.
constexpr std::string_view kNonFileMarkers = " .\\/[]:|<>+=;,";

}  // namespace

bool IsNonFileLine(std::string_view line) {
  return line.empty() || kNonFileMarkers.find(line.front()) != std::string_view::npos;
}

LineKind ClassifyLine(std::string_view line, std::string_view ext_desc_prefix) {
  if (!ext_desc_prefix.empty() && line.starts_with(ext_desc_prefix)) return LineKind::Continuation;
  return IsNonFileLine(line) ? LineKind::NonFile : LineKind::File;
}

std::string_view FirstLine(std::string_view entry) {
  // A line as read holds no CR: one in an entry is where a continuation line
  // was joined.
  return entry.substr(0, entry.find('\r'));
}

bool IsNonFileEntry(std::string_view entry, std::string_view ext_desc_prefix) {
  return ClassifyLine(FirstLine(entry), ext_desc_prefix) != LineKind::File;
}

void CutFileLine(std::string_view line, Text& name, std::string_view& description) {
  std::string_view written;
  CutFileLine(line, name, description, written);
}

void CutFileLine(std::string_view line, Text& name, std::string_view& description,
                 std::string_view& written) {
  // The name ends at a blank, at a tab behind its first character (a tab in
  // front stays in the name), or where the first line ends.
  std::size_t end = 0;
  while (end < line.size() && line[end] != ' ' && line[end] != '\r' &&
         !(line[end] == '\t' && end > 0)) {
    ++end;
  }
  written = line.substr(0, end);
  name.assign(written);
  host::FoldNameInPlace(name);
  std::size_t start = end;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  description = line.substr(start);
}

bool HasIndentedContinuations(std::span<const Text> lines) {
  bool underFile = false;  // the line above is a file line, or one indented under it
  for (const Text& line : lines) {
    const bool indented = !line.empty() && (line.front() == ' ' || line.front() == '\t') &&
                          line.find_first_not_of(" \t") != Text::npos;
    if (indented) {
      if (underFile) return true;
    } else {
      underFile = !IsNonFileLine(line);
    }
  }
  return false;
}

bool Listable(std::string_view name) {
  // The bytes that would lead a name outside its directory: one table look-up
  // each, since every entry's name is tested.
  static constexpr std::array<bool, 256> kLeadsOut = [] {
    std::array<bool, 256> out{};
    for (char c : {'\\', '/', ':'}) out[static_cast<unsigned char>(c)] = true;
    return out;
  }();
  for (char c : name) {
    if (kLeadsOut[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

}  // namespace area
