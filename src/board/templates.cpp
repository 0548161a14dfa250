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

// Writes what the macro code `code` (the character after an exclamation
// mark) stands for.
void WriteMacro(int channel, char code) {
  const RunState& s = State();
  const Area* area = CurrentAreaRecord();
  switch (host::FoldCase(code)) {
    case 'A':
      textio::WriteText(channel, textio::DateText());
      break;
    case 'B':
      textio::WriteText(channel, textio::TimeText());
      break;
    case 'C':
      textio::WriteNumber(channel, s.areaList.areaCount);
      break;
    case 'D':
      textio::WriteNumber(channel, s.CurrentArea);
      break;
    case 'E':
      if (area) textio::WriteText(channel, area->description);
      break;
    case 'F':
      if (area) textio::WriteText(channel, area->path);
      break;
    case 'G':
      break;
    case 'H':
      textio::WriteNumber(channel, s.AreaFiles);
      break;
    case 'I':
      textio::WriteNumber(channel, s.AreaBytes);
      break;
    case 'J':
      textio::WriteNumber(channel, s.TotalFiles);
      break;
    case 'K':
      textio::WriteNumber(channel, s.TotalBytes);
      break;
    default:  // any other character stands for itself, its case kept
      textio::WriteText(channel, std::string_view(&code, 1));
      break;
  }
}

// The text of a template line with its macro codes replaced.
void WriteTemplateText(int channel, std::string_view text) {
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t q = text.find('!', p);
    if (q == std::string_view::npos) q = text.size();
    if (q > p) textio::WriteText(channel, text.substr(p, q - p));
    if (q + 1 < text.size()) WriteMacro(channel, text[q + 1]);
    // A lone exclamation mark at the end of the text writes nothing.
    p = q + 2;
  }
}

}  // namespace

void PrintTemplateLine(int channel, std::string_view text) {
  WriteTemplateText(channel, text);
  textio::EndLine(channel);
}

void PrintTemplateBlock(const TemplateBlock& block) {
  const Listings& listings = State().listings;
  for (const TemplateLine& line : block.lines) {
    listings.Line([&](int channel) { WriteTemplateText(channel, line.text); },
                  [&](int channel) {
                    textio::WriteText(channel, line.colourPrefix);
                    WriteTemplateText(channel, line.text);
                  });
  }
}

}  // namespace board
