// The state of the run, and the listings' lines.

#include "board/board.h"

#include <algorithm>

namespace board {
namespace {

// State: the one run of the process.
RunState the_state;

}  // namespace

RunState& State() { return the_state; }

// Assigns into the same object, so a reference taken from State() stays valid and sees the fresh
// state.
void ResetState() { the_state = RunState{}; }

Text WrapColour(std::string_view c, textio::CallSite site) {
  Text prefix = "\x1b[0;";
  textio::AppendTo(prefix, c, site);
  textio::AppendTo(prefix, "m", site);
  return prefix;
}

void Listings::Configure(const Settings& settings) {
  ascii.enabled = settings.asciiEnabled;
  ansi.enabled = settings.ansiEnabled;
  web.enabled = settings.htmlEnabled;
  webLinks = settings.htmlLinks;
  const ColourSet& c = settings.colours;
  // The wrapped prefixes go into the listings' own colours, never back into the settings, so a
  // second Configure does not wrap a prefix twice.
  colours = {WrapColour(c.nameColour),    WrapColour(c.sizeColour),
             WrapColour(c.dateColour),    WrapColour(c.descColour),
             WrapColour(c.missingColour), WrapColour(c.textColour)};
}

void Listings::TextLine(std::string_view text, std::string_view ansi_prefix) {
  Line([&](int channel) { textio::WriteText(channel, text); },
       [&](Text& line) {
         line += ansi_prefix;
         line += text;
       });
}

void Listings::AnsiLine(std::string_view line, const html::Link* link) {
  if (ansi.enabled) {
    textio::WriteText(ansi.channel, line);
    textio::EndLine(ansi.channel);
  }
  if (!web.enabled) return;
  std::size_t from = 0;
  while (true) {
    const std::size_t end = std::min(line.find_first_of("\r\n", from), line.size());
    // The row is written before the end test, so an empty line still gives one empty row, and text
    // that ends in CR LF gives one more behind it.
    page.Line(line.substr(from, end - from), from == 0 ? link : nullptr);
    if (end == line.size()) break;
    // CR LF counts as one line end; LF CR is two, with an empty row between them.
    const bool crLf = line[end] == '\r' && end + 1 < line.size() && line[end + 1] == '\n';
    from = end + (crLf ? 2 : 1);
  }
}

}  // namespace board
