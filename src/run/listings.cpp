// The listings: opened with their preambles, given the area index, and
// ended. The lines go through board::Listings, which skips a listing that is
// not enabled.

#include "board/board.h"
#include "run/run.h"

namespace run {
namespace {

using board::Listings;

// Announces the listing on the console and opens it; returns its channel.
int OpenListing(const Text& file_name, std::string_view kind) {
  textio::WriteText(textio::kConsole, "Writing ");
  textio::WriteText(textio::kConsole, file_name);
  textio::WriteText(textio::kConsole, kind);
  textio::EndLine(textio::kConsole);
  int channel = textio::FreeChannel();
  textio::OpenText(file_name, textio::OpenMode::Output, channel);
  return channel;
}

// The preamble: an empty line (in the ANSI listing the text colour alone, so
// that the banner shows in it), the banner and an empty line.
void WritePreamble(int channel, std::string_view first_line) {
  if (!first_line.empty()) textio::WriteText(channel, first_line);
  textio::EndLine(channel);
  textio::WriteText(channel, BannerText);
  textio::EndLine(channel);
  textio::EndLine(channel);
}

void WriteIndexLine(int channel, long n, const board::Area& area) {
  textio::WriteText(channel, "Area");
  textio::WriteNumber(channel, n);
  // The description starts in column 10. From area 1000 on, "Area" and the
  // number already pass that column and the tab stop would end the line, so
  // the description follows the number's blank on the same line.
  if (n < 1000) textio::TabStop(channel, 10);
  textio::WriteText(channel, area.description);
}

}  // namespace

void OpenListings() {
  board::RunState& s = board::State();
  Listings& listings = s.listings;
  if (listings.ascii.enabled) {
    listings.ascii.channel = OpenListing(s.settings.asciiFileName, " in ASCII");
    WritePreamble(listings.ascii.channel, "");
  }
  if (listings.ansi.enabled) {
    listings.ansi.channel = OpenListing(s.settings.ansiFileName, " in ANSI");
    WritePreamble(listings.ansi.channel, listings.colours.textColour);
  }
}

void WriteAreaIndex() {
  const board::RunState& s = board::State();
  for (long n = 1; n <= s.areaList.areaCount; ++n) {
    const board::Area& area = s.areaList.areas[static_cast<std::size_t>(n)];
    auto index_line = [&](int channel) { WriteIndexLine(channel, n, area); };
    s.listings.Line(index_line, index_line);
  }
  s.listings.TextLine("");
}

void FinishListings() {
  Listings& listings = board::State().listings;
  // The terminal's colours reset, in the ANSI listing alone.
  if (listings.ansi.enabled) {
    textio::WriteText(listings.ansi.channel, "\x1b[0m");
    textio::EndLine(listings.ansi.channel);
  }
  for (Listings::Listing* listing : {&listings.ascii, &listings.ansi}) {
    if (!listing->enabled) continue;
    textio::CloseChannel(listing->channel);
    listing->channel = 0;
  }
}

}  // namespace run
