// DESCRIPT.ION, the descriptions file that file managers and FTP servers keep
// beside the files of a directory: reading its lines, and writing them back.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "diz/diz.h"

namespace diz {
namespace {

constexpr char kTagMark = 4;             // ends the text; a byte and a program's tag follow
constexpr char kMultiLine = '\xC2';      // after kTagMark: backslash n ends a line
constexpr char kCtrlZ = 26;

// The file's lines, split at CR LF or LF, up to a line that starts with
// Ctrl-Z (the end of a file that DOS wrote; inside a line it may be a byte
// of a program's tag).
std::vector<std::string_view> SplitLines(std::string_view file) {
  std::vector<std::string_view> lines;
  while (!file.empty() && file.front() != kCtrlZ) {
    std::size_t end = file.find('\n');
    std::string_view line = file.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    file.remove_prefix(end + 1);
  }
  return lines;
}

// The description as text: up to the tag mark, with a multi-line
// description's backslash-n pairs turned into line ends.
std::string TextOf(std::string_view description) {
  const std::size_t mark = description.find(kTagMark);
  const bool multi = mark != std::string_view::npos && mark + 1 < description.size() &&
                     description[mark + 1] == kMultiLine;
  description = description.substr(0, mark);
  std::string text;
  text.reserve(description.size());
  for (std::size_t i = 0; i < description.size(); ++i) {
    if (multi && description[i] == '\\' && i + 1 < description.size() && description[i + 1] == 'n') {
      text.push_back('\n');
      ++i;
    } else {
      text.push_back(description[i]);
    }
  }
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<DescriptIonEntry> ReadDescriptIon(std::string_view file) {
  std::vector<DescriptIonEntry> entries;
  for (std::string_view line : SplitLines(file)) {
    std::size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    if (start == line.size()) continue;
    DescriptIonEntry entry;
    entry.line = std::string(line);
    std::size_t rest;
    if (line[start] == '"') {
      const std::size_t close = line.find('"', start + 1);
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      entry.name = std::string(line.substr(start + 1, end - start - 1));
      rest = close == std::string_view::npos ? line.size() : close + 1;
    } else {
      std::size_t end = start;
      while (end < line.size() && !IsBlank(line[end])) ++end;
      entry.name = std::string(line.substr(start, end - start));
      rest = end;
    }
    if (entry.name.empty()) continue;
    if (rest < line.size() && IsBlank(line[rest])) ++rest;  // the one blank before the text
    entry.text = TextOf(line.substr(rest));
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string DescriptIonLine(std::string_view name, const std::vector<std::string>& lines) {
  std::string out;
  const bool quoted = name.find_first_of(" \t") != std::string_view::npos;
  if (quoted) out.push_back('"');
  out.append(name);
  if (quoted) out.push_back('"');
  out.push_back(' ');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.append("\\n");
    out.append(lines[i]);
  }
  if (lines.size() > 1) {
    out.push_back(kTagMark);
    out.push_back(kMultiLine);
  }
  return out;
}

std::string MergeDescriptIon(std::string_view old_file, const std::vector<DescriptIonWanted>& wanted,
                             const NameKey& key) {
  const std::vector<DescriptIonEntry> old = ReadDescriptIon(old_file);
  // The old file's line ends are kept; a new file gets CR LF.
  const std::size_t lf = old_file.find('\n');
  const bool crlf = lf == std::string_view::npos || (lf > 0 && old_file[lf - 1] == '\r');
  const std::string_view ending = crlf ? "\r\n" : "\n";

  // The old lines of each name, in their order.
  std::unordered_map<std::string, std::vector<std::size_t>> lines_of;
  lines_of.reserve(old.size());
  for (std::size_t i = 0; i < old.size(); ++i) lines_of[key(old[i].name)].push_back(i);

  std::vector<bool> named(old.size(), false);
  std::string out;
  for (const DescriptIonWanted& w : wanted) {
    std::string text;
    for (std::size_t i = 0; i < w.lines.size(); ++i) text.append(i > 0 ? "\n" : "").append(w.lines[i]);
    const DescriptIonEntry* same = nullptr;
    if (const auto found = lines_of.find(key(w.name)); found != lines_of.end()) {
      for (const std::size_t i : found->second) {
        named[i] = true;
        if (same == nullptr && old[i].name == w.name && old[i].text == text) same = &old[i];
      }
    }
    // A line that already says the same keeps its bytes, a program's tag
    // included, so that a second run changes nothing.
    out.append(same != nullptr ? same->line : DescriptIonLine(w.name, w.lines)).append(ending);
  }
  for (std::size_t i = 0; i < old.size(); ++i) {
    if (!named[i]) out.append(old[i].line).append(ending);
  }
  return out;
}

}  // namespace diz
