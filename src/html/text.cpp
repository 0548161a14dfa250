// The board's text decoded into UTF-8, and a text without its sequences.

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "html/html.h"

namespace html {

std::size_t AppendUtf8Character(std::string& out, std::string_view text, std::size_t at) {
  char32_t c = 0;
  const std::size_t length = host::Utf8Sequence(text, at, c);
  if (length == 0) {
    out += "\xEF\xBF\xBD";  // U+FFFD, the replacement character
    return 1;
  }
  out.append(text.substr(at, length));
  return length;
}

void AppendDecoded(std::string& out, std::string_view text, Controls controls) {
  const bool utf8 = host::BoardCharset() == host::Charset::Utf8;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const auto c = static_cast<unsigned char>(ch);
    if (utf8 && c >= 0x80) {
      i += AppendUtf8Character(out, text, i) - 1;
    } else if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else if (controls == Controls::Kept && (c < 0x20 || c == 0x7F)) {
      out += ch;  // U+0000 to U+001F and U+007F are these bytes in UTF-8
    } else {
      out += Utf8Of(c);
    }
  }
}

void AppendWithoutSequences(std::string& out, std::string_view text) {
  // The colours do not matter here, only where the text lies between the
  // sequences.
  Terminal terminal;
  std::vector<Terminal::Segment> segments;
  terminal.Read(text, segments);
  for (const Terminal::Segment& s : segments) out.append(text.substr(s.from, s.length));
}

}  // namespace html
