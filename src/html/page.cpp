// The page writer, and the text and link forms of the page.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "host/host.h"
#include "html/html.h"

namespace html {
namespace {

// Each byte as it stands in the page's text: its UTF-8 character, or the
// entity of a character that HTML reserves.
const std::array<std::string_view, 256>& EscapedTable() {
  static const std::array<std::string_view, 256> table = [] {
    std::array<std::string_view, 256> t;
    for (std::size_t b = 0; b < t.size(); ++b) t[b] = Utf8Of(static_cast<unsigned char>(b));
    t['&'] = "&amp;";
    t['<'] = "&lt;";
    t['>'] = "&gt;";
    t['"'] = "&quot;";
    return t;
  }();
  return table;
}

// The 16 colours of the VGA text palette, in the order of the SGR numbers
// (see Colours), as the style sheet gives them to the classes f0..f15 and
// b0..b7.
constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff",
};

// The head up to the title, and from the title to the opening of the block.
// The page scrolls sideways on a narrow screen: a listing line is never
// wrapped. The block's first line end is the one HTML drops behind <pre>.
constexpr std::string_view kHeadStart =
    "<!DOCTYPE html>\r\n"
    "<html lang=\"en\">\r\n"
    "<head>\r\n"
    "<meta charset=\"utf-8\">\r\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
    "<title>";
constexpr std::string_view kStyleStart =
    "</title>\r\n"
    "<style>\r\n"
    "html, body { margin: 0; background: #000000; color: #aaaaaa; }\r\n"
    "body { padding: 8px; }\r\n"
    "pre { margin: 0; width: 80ch; white-space: pre;\r\n"
    "      font: 16px/1.2 \"DejaVu Sans Mono\", \"Liberation Mono\", Consolas, monospace; }\r\n"
    "a { color: inherit; }\r\n"
    ".k { animation: k 1s step-end infinite; }\r\n"
    "@keyframes k { 50% { visibility: hidden; } }\r\n"
    "@media (prefers-reduced-motion: reduce) { .k { animation: none; } }\r\n";
constexpr std::string_view kBodyStart =
    "</style>\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "<pre>\r\n";
constexpr std::string_view kPageEnd =
    "</pre>\r\n"
    "</body>\r\n"
    "</html>\r\n";

// The bytes that stand in the page as they are: printable ASCII but the
// characters HTML reserves.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (std::size_t c = 0x20; c < 0x7F; ++c) plain[c] = c != '&' && c != '<' && c != '>' && c != '"';
  return plain;
}();

void AppendNumber(std::string& out, unsigned n) {
  if (n >= 10) out += static_cast<char>('0' + n / 10);
  out += static_cast<char>('0' + n % 10);
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text) {
  const std::array<std::string_view, 256>& table = EscapedTable();
  const bool utf8 = host::BoardCharset() == host::Charset::Utf8;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // A run of characters that stand as they are, then one that does not.
    std::size_t j = i;
    while (j < n && kPlain[static_cast<unsigned char>(text[j])]) ++j;
    out.append(text.data() + i, j - i);
    if (j == n) break;
    if (utf8 && static_cast<unsigned char>(text[j]) >= 0x80) {
      i = j + AppendUtf8Character(out, text, j);
      continue;
    }
    out += table[static_cast<unsigned char>(text[j])];
    i = j + 1;
  }
}

void AppendPercentEncoded(std::string& out, std::string_view bytes) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

void Page::Begin(int channel, std::string_view title, textio::CallSite site) {
  channel_ = channel;
  anchors_.clear();
  terminal_ = Terminal{};
  spanOpen_ = false;

  out_.assign(kHeadStart);
  // The title's characters without the blanks around them.
  std::string text;
  AppendWithoutSequences(text, title);
  const std::size_t first = text.find_first_not_of(' ');
  if (first != std::string::npos) {
    AppendEscaped(out_, std::string_view(text).substr(first, text.find_last_not_of(' ') - first + 1));
  }
  out_ += kStyleStart;
  for (unsigned c = 0; c < kPalette.size(); ++c) {
    out_ += ".f";
    AppendNumber(out_, c);
    out_ += " { color: ";
    out_ += kPalette[c];
    out_ += "; }\r\n";
  }
  for (unsigned c = 1; c < 8; ++c) {
    out_ += ".b";
    AppendNumber(out_, c);
    out_ += " { background-color: ";
    out_ += kPalette[c];
    out_ += "; }\r\n";
  }
  out_ += kBodyStart;
  textio::WriteText(channel_, out_, site);
}

void Page::OpenSpan(const Colours& colours) {
  if (spanOpen_) out_ += "</span>";
  out_ += "<span class=\"f";
  AppendNumber(out_, colours.foreground);
  if (colours.background != 0) {
    out_ += " b";
    AppendNumber(out_, colours.background);
  }
  if (colours.blink) out_ += " k";
  out_ += "\">";
  spanOpen_ = true;
  span_ = colours;
}

void Page::Anchor(std::string_view id) {
  anchors_ += "<a id=\"";
  AppendEscaped(anchors_, id);
  anchors_ += "\"></a>";
}

void Page::Line(std::string_view ansiLine, const Link* link, textio::CallSite site) {
  out_.assign(anchors_);
  anchors_.clear();
  terminal_.Read(ansiLine, segments_);
  // The link's columns; linkFrom == linkTo: none.
  std::size_t linkFrom = 0;
  std::size_t linkTo = 0;
  if (link != nullptr && link->length != 0) {
    linkFrom = link->column;
    linkTo = link->column + link->length;
    linkOpen_.assign("<a href=\"");
    AppendEscaped(linkOpen_, link->href);
    linkOpen_ += "\">";
  }
  std::size_t column = 0;  // of the segment's first character
  bool inLink = false;
  for (const Terminal::Segment& s : segments_) {
    if (!spanOpen_ || !(s.colours == span_)) {
      // A link never reaches over the end of a span: it is closed before and
      // opened again behind.
      if (inLink) out_ += "</a>";
      OpenSpan(s.colours);
      if (inLink) out_ += linkOpen_;
    }
    const std::size_t end = column + s.length;
    std::size_t at = column;  // the next column to write
    while (at < end) {
      // Up to where the link opens or closes within the segment, or its end.
      std::size_t stop = end;
      if (!inLink && linkFrom >= at && linkFrom < linkTo && linkFrom < end) stop = linkFrom;
      if (inLink && linkTo < end) stop = linkTo;
      AppendEscaped(out_, ansiLine.substr(s.from + (at - column), stop - at));
      at = stop;
      if (at == linkFrom && at < end && !inLink && linkFrom < linkTo) {
        out_ += linkOpen_;
        inLink = true;
      } else if (at == linkTo && inLink) {
        out_ += "</a>";
        inLink = false;
        linkFrom = linkTo = 0;
      }
    }
    column = end;
  }
  if (inLink) out_ += "</a>";
  out_ += "\r\n";
  textio::WriteText(channel_, out_, site);
}

void Page::End(textio::CallSite site) {
  // Anchors asked for after the last line stand at the block's end.
  out_.assign(anchors_);
  anchors_.clear();
  if (spanOpen_) out_ += "</span>";
  spanOpen_ = false;
  out_ += kPageEnd;
  textio::WriteText(channel_, out_, site);
}

}  // namespace html
