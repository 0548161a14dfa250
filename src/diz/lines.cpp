// From the bytes of a description entry to the catalogue lines of a new file.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "diz/diz.h"
#include "host/host.h"

namespace diz {
namespace {

constexpr char kEsc = 27;
constexpr char kCtrlZ = 26;

bool InRange(char c, unsigned lo, unsigned hi) {
  const auto u = static_cast<unsigned char>(c);
  return u >= lo && u <= hi;
}

// The text without its ANSI escape sequences. A control sequence is ESC '['
// with parameter bytes (0x30-0x3F) and intermediate bytes (0x20-0x2F) up to
// its final byte (0x40-0x7E); any other escape is ESC, intermediate bytes and
// one final byte (0x30-0x7E). A sequence cut short by a byte that cannot
// belong to it is removed as far as it went, and that byte stays. An ESC
// that starts no sequence stays, and becomes a blank with the other control
// bytes.
std::string WithoutEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != kEsc || i + 1 >= text.size()) {
      out.push_back(text[i++]);
      continue;
    }
    std::size_t j = i + 1;
    // A string sequence (OSC "ESC ]", DCS "ESC P", APC "ESC _", PM "ESC ^",
    // SOS "ESC X": a window title, say) runs to its terminator, BEL or ESC \,
    // and is removed whole; one cut short ends before the line end.
    if (text[j] == ']' || text[j] == 'P' || text[j] == '_' || text[j] == '^' || text[j] == 'X') {
      ++j;
      while (j < text.size() && text[j] != '\a' && text[j] != '\r' && text[j] != '\n' &&
             !(text[j] == kEsc && j + 1 < text.size() && text[j + 1] == '\\')) {
        ++j;
      }
      if (j < text.size() && text[j] == '\a') ++j;
      else if (j < text.size() && text[j] == kEsc) j += 2;
      i = j;
      continue;
    }
    if (text[j] == '[') {
      ++j;
      while (j < text.size() && InRange(text[j], 0x30, 0x3F)) ++j;
      while (j < text.size() && InRange(text[j], 0x20, 0x2F)) ++j;
      if (j < text.size() && InRange(text[j], 0x40, 0x7E)) ++j;
      i = j;
      continue;
    }
    while (j < text.size() && InRange(text[j], 0x20, 0x2F)) ++j;
    if (j < text.size() && InRange(text[j], 0x30, 0x7E)) {
      i = j + 1;
    } else {
      out.push_back(text[i++]);  // a lone ESC
    }
  }
  return out;
}

// The text's lines, split at CR LF, CR or LF, control bytes made blanks and
// trailing blanks cut.
std::vector<std::string> CleanLines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (const std::size_t end = host::LineEndAt(text, i); end != 0) {
      i += end - 1;
      lines.emplace_back();
      continue;
    }
    const bool control = (InRange(c, 0, 31) && c != '\t') || c == 127;
    lines.back().push_back(control ? ' ' : c);
  }
  // Trailing blanks and tabs are cut: a line of nothing else is empty.
  for (std::string& line : lines) {
    const std::size_t end = line.find_last_not_of(" \t");
    line.resize(end == std::string::npos ? 0 : end + 1);
  }
  return lines;
}

}  // namespace

std::vector<std::string> CatalogueLines(std::string_view name, std::string_view text,
                                        std::string_view ext_desc_prefix) {
  text = text.substr(0, kReadCap);
  text = text.substr(0, text.find(kCtrlZ));
  std::vector<std::string> lines = CleanLines(WithoutEscapes(text));

  std::size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  if (first == lines.size()) return {};
  std::size_t end = lines.size();
  while (lines[end - 1].empty()) --end;

  // The file line: the name, one blank, the first line without its leading
  // blanks, cut when it alone would not fit.
  std::string head(name);
  head.push_back(' ');
  std::string_view description = lines[first];
  description.remove_prefix(description.find_first_not_of(' '));
  if (head.size() + description.size() > kMaxEntry) {
    description = description.substr(0, kMaxEntry > head.size() ? kMaxEntry - head.size() : 0);
    description = description.substr(0, description.find_last_not_of(' ') + 1);
  }
  head.append(description);

  // Each further line costs its CR LF and the prefix in a catalogue entry,
  // one blank when joined; the first that does not fit ends the entry.
  const bool continued = !ext_desc_prefix.empty();
  const std::size_t join_cost = continued ? 2 + ext_desc_prefix.size() : 1;
  std::size_t size = head.size();
  std::size_t kept = first + 1;
  // FILE_ID.DIZ holds 10 lines by convention, and the readers in the field
  // take up to 25: more are a description that would fill the listing.
  const std::size_t last = std::min(end, first + kMaxLines);
  while (kept < last && size + join_cost + lines[kept].size() <= kMaxEntry) {
    size += join_cost + lines[kept].size();
    ++kept;
  }
  // Lines dropped at the end may leave empty lines there.
  while (kept > first + 1 && lines[kept - 1].empty()) --kept;

  std::vector<std::string> out{std::move(head)};
  for (std::size_t i = first + 1; i < kept; ++i) {
    if (continued) {
      out.push_back(std::string(ext_desc_prefix) + lines[i]);
    } else {
      out[0].push_back(' ');
      out[0].append(lines[i]);
    }
  }
  return out;
}

std::string Why(const ArchiveDescription& found) {
  const std::string entry = found.entry.empty() ? "description" : found.entry;
  switch (found.finding) {
    case Finding::Description:
      return entry;
    case Finding::NoDescription:
      return "no FILE_ID.DIZ or DESC.SDI";
    case Finding::NotAnArchive:
      return "not an archive";
    case Finding::Damaged:
      return "damaged archive: " + found.detail;
    case Finding::Encrypted:
      return "encrypted " + (found.entry.empty() ? std::string("archive") : found.entry);
    case Finding::Unreadable:
      return "cannot be read: " + found.detail;
    case Finding::Stopped:
      return "search stopped at its limit of " + found.detail;
    case Finding::Interrupted:
      return "search interrupted";
  }
  return {};
}

}  // namespace diz
