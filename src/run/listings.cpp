// The two listings: the ASCII listing (AVAIL) and the ANSI listing
// (AVAILANSI). Opened with their preambles, given the area index, and ended.
// Every write meant for a listing that is not enabled is skipped.
//
// A listing is written to a temporary file beside it and takes its name only
// when the run closes both in order at its end: after a fatal error, an
// interrupt or a full disk the callers still find last night's listings whole
// (or none, where there were none), never one cut off in the middle.

#include "run/run.h"

namespace run {
namespace {

// Announces the listing on the console and opens it; returns its channel.
int OpenListing(const Text& file_name, std::string_view kind) {
  textio::WriteText(textio::kConsole, "Writing ");
  textio::WriteText(textio::kConsole, file_name);
  textio::WriteText(textio::kConsole, kind);
  textio::EndLine(textio::kConsole);
  int channel = textio::FreeChannel();
  textio::OpenText(file_name, textio::OpenMode::Output, channel, textio::Safety::WholeOrNothing);
  return channel;
}

void WriteIndexLine(int channel, long n, const Area& area) {
  textio::WriteText(channel, "Area");
  textio::WriteNumber(channel, n);
  // The description starts in column 10. From area 1000 on, "Area" and the
  // number already pass that column and the tab stop would end the line, so
  // the description follows the number's blank on the same line.
  if (n < 1000) textio::TabStop(channel, 10);
  textio::WriteText(channel, area.description);
  textio::EndLine(channel);
}

}  // namespace

void OpenListings() {
  RunState& s = State();
  if (s.settings.asciiEnabled) {
    s.AsciiListing = OpenListing(s.settings.asciiFileName, " in ASCII");
    textio::EndLine(s.AsciiListing);
    textio::WriteText(s.AsciiListing, BannerText);
    textio::EndLine(s.AsciiListing);
    textio::EndLine(s.AsciiListing);
  }
  if (s.settings.ansiEnabled) {
    s.AnsiListing = OpenListing(s.settings.ansiFileName, " in ANSI");
    // The text colour alone on the first line, so that the banner shows in it.
    textio::WriteText(s.AnsiListing, s.settings.colours.textColour);
    textio::EndLine(s.AnsiListing);
    textio::WriteText(s.AnsiListing, BannerText);
    textio::EndLine(s.AnsiListing);
    textio::EndLine(s.AnsiListing);
  }
}

void WriteAreaIndex() {
  const RunState& s = State();
  for (long n = 1; n <= s.areaList.areaCount; ++n) {
    const Area& area = s.areaList.areas[static_cast<std::size_t>(n)];
    if (s.settings.asciiEnabled) WriteIndexLine(s.AsciiListing, n, area);
    if (s.settings.ansiEnabled) WriteIndexLine(s.AnsiListing, n, area);
  }
  if (s.settings.asciiEnabled) textio::EndLine(s.AsciiListing);
  if (s.settings.ansiEnabled) textio::EndLine(s.AnsiListing);
}

void FinishListings() {
  RunState& s = State();
  if (s.settings.ansiEnabled) {
    textio::WriteText(s.AnsiListing, "\x1b[0m");  // the terminal's colours reset
    textio::EndLine(s.AnsiListing);
  }
  // Both new listings reach the disk before either takes its name.
  textio::CloseTogether({s.AsciiListing, s.AnsiListing});
  s.AsciiListing = 0;
  s.AnsiListing = 0;
}

}  // namespace run
