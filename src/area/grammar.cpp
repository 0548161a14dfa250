// The catalogue line grammar: which lines continue an entry, which name no
// file, and how a file line is cut into its name and its description.

#include <string_view>

#include "area/area.h"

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

bool IsNonFileEntry(std::string_view entry, std::string_view ext_desc_prefix) {
  return ClassifyLine(entry, ext_desc_prefix) != LineKind::File;
}

void CutFileLine(std::string_view line, Text& name, std::string_view& description) {
  // Only the blank separates; a CR can stand in an entry only where a
  // continuation line was joined, and the name never runs into that line.
  std::size_t end = 0;
  while (end < line.size() && line[end] != ' ' && line[end] != '\r') ++end;
  name = textio::Capitals(line.substr(0, end));
  const std::size_t start = line.find_first_not_of(' ', end);
  description = start == std::string_view::npos ? std::string_view() : line.substr(start);
}

}  // namespace area
