// The template blocks: HEADER, FOOTER, DIRHEADER and DIRFOOTER lines written
// into the listings with their macro codes replaced.

#include "board/board.h"
#include "host/host.h"

namespace board {
namespace {

// The area the run is at, or none outside the area pass.
const Area* CurrentAreaRecord() {
  const RunState& s = State();
  if (s.CurrentArea < 1 || s.CurrentArea > s.areaList.areaCount) return nullptr;
  return &s.areaList.areas[static_cast<std::size_t>(s.CurrentArea)];
}

// Appends what the macro code `code` (the character after an exclamation
// mark) stands for.
void AppendMacro(Text& out, char code) {
  const RunState& s = State();
  const Area* area = CurrentAreaRecord();
  switch (host::FoldCase(code)) {
    case 'A':
      out += textio::DateText();
      break;
    case 'B':
      out += textio::TimeText();
      break;
    case 'C':
      textio::AppendNumber(out, s.areaList.areaCount);
      break;
    case 'D':
      textio::AppendNumber(out, s.CurrentArea);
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
      textio::AppendNumber(out, s.AreaFiles);
      break;
    case 'I':
      textio::AppendNumber(out, s.AreaBytes);
      break;
    case 'J':
      textio::AppendNumber(out, s.TotalFiles);
      break;
    case 'K':
      textio::AppendNumber(out, s.TotalBytes);
      break;
    default:  // any other character stands for itself, its case kept
      out += code;
      break;
  }
}

// The text of a template line with its macro codes replaced, appended to
// out. The clock is read anew for every code.
void AppendTemplateText(Text& out, std::string_view text) {
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t q = text.find('!', p);
    if (q == std::string_view::npos) q = text.size();
    out.append(text.substr(p, q - p));
    if (q + 1 < text.size()) AppendMacro(out, text[q + 1]);
    // A lone exclamation mark at the end of the text writes nothing.
    p = q + 2;
  }
}

void WriteTemplateText(int channel, std::string_view text) {
  Text line;
  AppendTemplateText(line, text);
  textio::WriteText(channel, line);
}

}  // namespace

void PrintTemplateLine(int channel, std::string_view text) {
  WriteTemplateText(channel, text);
  textio::EndLine(channel);
}

void PrintTemplateBlock(const TemplateBlock& block) {
  Listings& listings = State().listings;
  for (const TemplateLine& line : block.lines) {
    listings.Line([&](int channel) { WriteTemplateText(channel, line.text); },
                  [&](Text& ansi) {
                    ansi += line.colourPrefix;
                    AppendTemplateText(ansi, line.text);
                  });
  }
}

}  // namespace board
