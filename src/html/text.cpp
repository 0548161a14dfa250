// The board's text decoded into UTF-8, and a text without its sequences.

#include <string>
#include <string_view>
#include <vector>

#include "html/html.h"

namespace html {

void AppendDecoded(std::string& out, std::string_view text, Controls controls) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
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
