// The template lines of HEADER, FOOTER, DIRHEADER and DIRFOOTER with their
// macro codes replaced, as they stand in the scope at hand.

#include "board/board.h"
#include "host/host.h"

namespace board {
namespace {

// Appends what the macro code `code` (the character after an exclamation
// mark) stands for.
void AppendMacro(Text& out, char code, const Scope& scope) {
  const Counters& n = scope.counters;
  const Area* area = scope.area;
  switch (host::FoldCase(code)) {
    case 'A':
      out += textio::DateText();
      break;
    case 'B':
      out += textio::TimeText();
      break;
    case 'C':
      textio::AppendNumber(out, scope.areasShown >= 0 ? scope.areasShown
                                                      : scope.config.areaList.areaCount);
      break;
    case 'D':
      textio::AppendNumber(out, scope.areaNumber);
      break;
    case 'E':
      if (area) out += area->description;
      break;
    case 'F':
      if (area) out += area->path;
      break;
    case 'G':
      break;
    case 'H':
      textio::AppendNumber(out, n.AreaFiles);
      break;
    case 'I':
      textio::AppendNumber(out, n.AreaBytes);
      break;
    case 'J':
      textio::AppendNumber(out, n.TotalFiles);
      break;
    case 'K':
      textio::AppendNumber(out, n.TotalBytes);
      break;
    default:  // any other character stands for itself, its case kept
      out += code;
      break;
  }
}

}  // namespace

void AppendTemplateText(Text& out, std::string_view text, const Scope& scope) {
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t q = text.find('!', p);
    if (q == std::string_view::npos) q = text.size();
    out.append(text.substr(p, q - p));
    if (q + 1 < text.size()) AppendMacro(out, text[q + 1], scope);
    // A lone exclamation mark at the end of the text writes nothing.
    p = q + 2;
  }
}

void PrintTemplateLine(int channel, std::string_view text, const Scope& scope) {
  Text line;
  AppendTemplateText(line, text, scope);
  textio::WriteText(channel, line);
  textio::EndLine(channel);
}

}  // namespace board
