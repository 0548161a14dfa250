// The listings: opened with their preambles, given the area index, and
// ended. The lines go through board::Listings, which skips a listing that is
// not enabled and gives the ANSI listing's lines to the web listing as well.
//
// A listing is written to a temporary file beside it and takes its name only
// when the run closes all of them in order at its end: after a fatal error, an
// interrupt or a full disk the callers still find last night's listings whole
// (or none, where there were none), never one cut off in the middle.

#include <optional>
#include <string_view>
#include <vector>

#include "area/area.h"
#include "board/board.h"
#include "run/run.h"

namespace run {
namespace {

using board::Listings;

void Announce(const Text& file_name, std::string_view kind) {
  textio::WriteText(textio::kConsole, "Writing ");
  textio::WriteText(textio::kConsole, file_name);
  textio::WriteText(textio::kConsole, kind);
  textio::EndLine(textio::kConsole);
}

// Announces the listing on the console and opens it; returns its channel.
int OpenListing(const Text& file_name, std::string_view kind) {
  Announce(file_name, kind);
  int channel = textio::FreeChannel();
  textio::OpenText(file_name, textio::OpenMode::Output, channel, textio::Safety::WholeOrNothing);
  return channel;
}

// What keeps a listing from being opened: 55 "File already open" when it is
// one file with one of `others` (by any name: a link, another case, another
// path), 75 "Path/File access error" when it exists as something a listing
// cannot be written to as a whole file (a directory, a device, a pipe, a
// socket); else 0. A name that cannot be resolved is left to its open.
int ListingConflict(const textio::FileIdentity& listing,
                    const std::vector<textio::FileIdentity>& others) {
  if (!listing.known) return 0;
  if (listing.exists && !listing.regular) {
    return textio::err::kPathFileAccessError;
  }
  for (const textio::FileIdentity& other : others) {
    if (other.known && other.key == listing.key) return textio::err::kFileAlreadyOpen;
  }
  return 0;
}

struct NamedListing {
  bool enabled;
  const Text& name;
  std::string_view kind;
};

// Every enabled listing is compared with the configuration, every area's
// catalogue and the listings before it, before any is opened: a listing
// that would overwrite one of them ends the run with nothing written. The
// console then shows the listings announced up to that one, as if they had
// been opened in turn.
void CheckListings(const board::RunState& s) {
  const Listings& listings = s.listings;
  const NamedListing named[] = {{listings.ascii.enabled, s.settings.asciiFileName, " in ASCII"},
                                {listings.ansi.enabled, s.settings.ansiFileName, " in ANSI"},
                                {listings.web.enabled, s.settings.htmlFileName, " in HTML"}};
  for (std::size_t i = 0; i < std::size(named); ++i) {
    if (!named[i].enabled) continue;
    if (const int error = ListingConflictAt(i); error != 0) {
      for (std::size_t j = 0; j <= i; ++j) {
        if (named[j].enabled) Announce(named[j].name, named[j].kind);
      }
      const textio::ErrorSubject about(named[i].name);
      textio::Fail(error);
    }
  }
}

// The description starts in column 10. From area 1000 on, "Area" and the
// number already pass that column and the tab stop would end the line, so
// the description follows the number's blank on the same line.
constexpr int kIndexColumn = 10;

void WriteIndexLine(int channel, long n, const board::Area& area) {
  textio::WriteText(channel, "Area");
  textio::WriteNumber(channel, n);
  if (n < 1000) textio::TabStop(channel, kIndexColumn);
  textio::WriteText(channel, area.description);
}

// The same line appended to the empty text `line`: it starts in column 1, so
// the tab stop fills with blanks up to column 10.
void AppendIndexLine(Text& line, long n, const board::Area& area) {
  line += "Area";
  textio::AppendNumber(line, n);
  if (n < 1000 && line.size() < kIndexColumn - 1) line.append(kIndexColumn - 1 - line.size(), ' ');
  line += area.description;
}

}  // namespace

int ListingConflictAt(std::size_t index) {
  const board::RunState& s = board::State();
  const Listings& listings = s.listings;
  const NamedListing named[] = {{listings.ascii.enabled, s.settings.asciiFileName, ""},
                                {listings.ansi.enabled, s.settings.ansiFileName, ""},
                                {listings.web.enabled, s.settings.htmlFileName, ""}};
  std::vector<textio::FileIdentity> files;
  files.push_back(textio::IdentifyFile(s.ConfigFileName));
  for (long n = 1; n <= s.areaList.areaCount; ++n) {
    files.push_back(textio::IdentifyFile(
        area::CatalogueName(s.areaList.areas[static_cast<std::size_t>(n)])));
  }
  for (std::size_t i = 0; i < std::size(named) && i <= index; ++i) {
    if (!named[i].enabled) continue;
    const textio::FileIdentity id = textio::IdentifyFile(named[i].name);
    if (i == index) return ListingConflict(id, files);
    files.push_back(id);
  }
  return 0;
}

void OpenListings() {
  board::RunState& s = board::State();
  Listings& listings = s.listings;
  if (listings.AnyEnabled()) CheckListings(s);
  if (listings.ascii.enabled) {
    listings.ascii.channel = OpenListing(s.settings.asciiFileName, " in ASCII");
    // The preamble: an empty line, the banner and an empty line.
    textio::EndLine(listings.ascii.channel);
    textio::WriteText(listings.ascii.channel, BannerText);
    textio::EndLine(listings.ascii.channel);
    textio::EndLine(listings.ascii.channel);
  }
  if (listings.ansi.enabled) {
    listings.ansi.channel = OpenListing(s.settings.ansiFileName, " in ANSI");
  }
  if (listings.web.enabled) {
    listings.web.channel = OpenListing(s.settings.htmlFileName, " in HTML");
    std::optional<std::string_view> prefix;
    if (listings.WebLinks()) prefix = s.settings.htmlBase;
    listings.page.Begin(listings.web.channel, BannerText, prefix);
  }
  if (listings.AnsiLinesWanted()) {
    // The text colour alone on the first line, so that the banner shows in it.
    listings.AnsiLine(listings.colours.textColour);
    listings.AnsiLine(BannerText);
    listings.AnsiLine("");
  }
}

void WriteAreaIndex() {
  board::RunState& s = board::State();
  for (long n = 1; n <= s.areaList.areaCount; ++n) {
    const board::Area& area = s.areaList.areas[static_cast<std::size_t>(n)];
    s.listings.Line([&](int channel) { WriteIndexLine(channel, n, area); },
                    [&](Text& line) { AppendIndexLine(line, n, area); });
  }
  s.listings.TextLine("");
}

void FinishListings() {
  Listings& listings = board::State().listings;
  // The terminal's colours reset, in the ANSI listing alone.
  if (listings.AnsiLinesWanted()) listings.AnsiLine("\x1b[0m");
  if (listings.web.enabled) listings.page.End();
  // Every new listing reaches the disk before any takes its name.
  textio::CloseTogether({listings.ascii.channel, listings.ansi.channel, listings.web.channel});
  for (Listings::Listing* listing : {&listings.ascii, &listings.ansi, &listings.web}) {
    listing->channel = 0;
  }
}

}  // namespace run
