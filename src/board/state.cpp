// The state of the run, and the listings' lines.

#include "board/board.h"

namespace board {
namespace {

// State: the one run of the process.
RunState the_state;

}  // namespace

RunState& State() { return the_state; }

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
  const ColourSet& c = settings.colours;
  colours = {WrapColour(c.nameColour),    WrapColour(c.sizeColour),
             WrapColour(c.dateColour),    WrapColour(c.descColour),
             WrapColour(c.missingColour), WrapColour(c.textColour)};
}

void Listings::TextLine(std::string_view text, std::string_view ansi_prefix) const {
  Line([&](int channel) { textio::WriteText(channel, text); },
       [&](int channel) {
         if (!ansi_prefix.empty()) textio::WriteText(channel, ansi_prefix);
         textio::WriteText(channel, text);
       });
}

}  // namespace board
