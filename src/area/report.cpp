// What the account of an area is told about its catalogue: the lines of a
// catalogue's text, the text "/W" writes, and the lines that look like
// headings.

#include <string_view>

#include "area/area.h"
#include "host/host.h"
#include "textio/textio.h"

namespace area {

long TailLines(std::string_view tail) { return TextLines(tail.substr(tail.empty() ? 0 : 1)); }

long TextLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  long lines = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (const std::size_t end = host::LineEndAt(bytes, i); end != 0) {
      ++lines;
      i += end - 1;
    }
  }
  const char last = bytes.empty() ? '\n' : bytes.back();
  if (last != '\n' && last != '\r') ++lines;  // a last line without its line end
  return lines;
}

Text KeptText(const WorkingTables& t) {
  Text text;
  for (std::size_t i = 1; i < t.EntryList.size(); ++i) {
    if (t.KeepFlags[i] != kKeep) continue;
    text += t.EntryList[i];
    text += "\r\n";
  }
  text += t.CatalogueTail;
  return text;
}

bool LooksLikeHeading(std::string_view line) {
  if (line.empty()) return false;
  const auto first = static_cast<unsigned char>(line[0]);
  if (first == '-' || first == '*' || first == '\t') return true;
  // The box-drawing and block characters of the DOS character set.
  if (first >= 0xB0 && first <= 0xDF) return true;
  // The same, written in UTF-8 (U+2500 to U+259F) by a Linux editor.
  return first == 0xE2 && line.size() > 1 &&
         (static_cast<unsigned char>(line[1]) == 0x94 ||
          static_cast<unsigned char>(line[1]) == 0x95 ||
          static_cast<unsigned char>(line[1]) == 0x96);
}

}  // namespace area
