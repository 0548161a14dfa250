// The listings' ends: checked and opened with their preambles, the area
// index, and closed together.

#include <optional>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "listings/listings.h"

#ifndef QELT_VERSION
#error "QELT_VERSION is set by the build from project(VERSION)"
#endif

namespace listings {
namespace {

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
                    const std::vector<textio::FileIdentity>& others,
                    const std::vector<Text>& names, Text* with) {
  if (!listing.known) return 0;
  if (listing.exists && !listing.regular) {
    return textio::err::kPathFileAccessError;
  }
  for (std::size_t i = 0; i < others.size(); ++i) {
    if (others[i].known && others[i].key == listing.key) {
      if (with != nullptr) *with = names[i];
      return textio::err::kFileAlreadyOpen;
    }
  }
  return 0;
}

struct NamedListing {
  bool enabled;
  const Text& name;
  std::string_view kind;     // as the account names it
  std::string_view console;  // as the console announces it
};

// The listings in the order they are opened.
struct Named {
  NamedListing listings[4];
};

Named NamedListings(const Listings& l, const board::Settings& s) {
  return {{{l.ascii.enabled, s.asciiFileName, "ASCII", " in ASCII"},
           {l.ansi.enabled, s.ansiFileName, "ANSI", " in ANSI"},
           {l.web.enabled, s.htmlFileName, "web", " in HTML"},
           {l.jsonListing.enabled, s.jsonFileName, "JSON", " in JSON"}}};
}

// The web page's title, in the board's characters: HTMLTITLE, else the first
// HEADER line, else the banner; macro codes replaced as in the HEADER block.
// A page's title must show some character, so a source that leaves none
// (only blanks and colour sequences) gives way to the next. The page drops
// the colour sequences and the blanks around the text.
Text PageTitle(const board::Config& config) {
  const board::Counters none;
  const board::Scope scope{config, none, 0, nullptr};
  auto shows = [](std::string_view text) {
    std::string plain;
    html::AppendWithoutSequences(plain, text);
    return plain.find_first_not_of(' ') != std::string::npos;
  };
  Text title;
  if (config.settings.htmlTitleSet) {
    board::AppendTemplateText(title, config.settings.htmlTitle, scope);
    if (shows(title)) return title;
  }
  if (!config.header.lines.empty()) {
    title.clear();
    board::AppendTemplateText(title, config.header.lines.front().text, scope);
    if (shows(title)) return title;
  }
  return Text(board::BannerText);
}

// The run's start as the JSON listing gives it: the local time with its
// offset from UTC.
std::string StartedText() {
  const host::ClockReading now = host::ReadClock();
  return json::MomentText(
      {now.year, now.month, now.day, now.hour, now.minute, now.second, now.offsetMinutes});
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

int Listings::ConflictAt(const board::Config& config, std::size_t index, Text* with) const {
  const Named named = NamedListings(*this, config.settings);
  // Each file the listing may not be, and how a report names it.
  std::vector<textio::FileIdentity> files;
  std::vector<Text> names;
  files.push_back(textio::IdentifyFile(config.ConfigFileName));
  names.push_back("the configuration " + config.ConfigFileName);
  for (long n = 1; n <= config.areaList.areaCount; ++n) {
    const board::Area& a = config.areaList.areas[static_cast<std::size_t>(n)];
    files.push_back(textio::IdentifyFile(board::CatalogueName(a)));
    names.push_back("the catalogue " + board::CatalogueName(a) + " of area " + std::to_string(n) +
                    " \"" + a.description + "\"");
  }
  for (std::size_t i = 0; i < std::size(named.listings) && i <= index; ++i) {
    if (!named.listings[i].enabled) continue;
    const textio::FileIdentity id = textio::IdentifyFile(named.listings[i].name);
    if (i == index) return ListingConflict(id, files, names, with);
    files.push_back(id);
    names.push_back("the " + Text(named.listings[i].kind) + " listing " + named.listings[i].name);
  }
  return 0;
}

void Listings::Check(const board::Config& config, account::Account& account) const {
  const Named named = NamedListings(*this, config.settings);
  for (std::size_t i = 0; i < std::size(named.listings); ++i) {
    const NamedListing& listing = named.listings[i];
    if (!listing.enabled) continue;
    account.ListingToWrite(listing.kind, listing.name);
    Text with;
    if (const int error = ConflictAt(config, i, &with); error != 0) {
      for (std::size_t j = 0; j <= i; ++j) {
        if (named.listings[j].enabled) Announce(named.listings[j].name, named.listings[j].console);
      }
      const textio::ErrorSubject about(listing.name);
      // Both that clash: the listing, and what it would overwrite.
      textio::Fail(error, with.empty() ? Text() : "the " + Text(listing.kind) +
                                                     " listing would overwrite " + with);
    }
  }
}

void Listings::Open(const board::Config& config) {
  const board::Settings& s = config.settings;
  if (ascii.enabled) {
    ascii.channel = OpenListing(s.asciiFileName, " in ASCII");
    // The preamble: an empty line, the banner and an empty line.
    textio::EndLine(ascii.channel);
    textio::WriteText(ascii.channel, board::BannerText);
    textio::EndLine(ascii.channel);
    textio::EndLine(ascii.channel);
  }
  if (ansi.enabled) ansi.channel = OpenListing(s.ansiFileName, " in ANSI");
  if (web.enabled) {
    web.channel = OpenListing(s.htmlFileName, " in HTML");
    page.Begin(web.channel, PageTitle(config));
  }
  if (jsonListing.enabled) {
    jsonListing.channel = OpenListing(s.jsonFileName, " in JSON");
    jsonWriter.Begin(jsonListing.channel, QELT_VERSION, StartedText(), s.extDescPrefix);
  }
  if (AnsiLinesWanted()) {
    // The text colour alone on the first line, so that the banner shows in it.
    AnsiLine(colours.textColour);
    AnsiLine(board::BannerText);
    AnsiLine("");
  }
}

void Listings::AreaIndex(const board::AreaList& areas) {
  for (long n = 1; n <= areas.areaCount; ++n) {
    const board::Area& area = areas.areas[static_cast<std::size_t>(n)];
    // In the web listing the whole line links to the area's anchor.
    const std::string href = "#" + AreaAnchor(n);
    Text text;
    AppendIndexLine(text, n, area);
    const html::Link link{0, text.size(), href};
    Line([&](int channel) { WriteIndexLine(channel, n, area); },
         [&](Text& line) { line += text; }, &link);
  }
  TextLine("");
}

void Listings::Finish() {
  // The terminal's colours reset, in the ANSI listing alone.
  if (AnsiLinesWanted()) AnsiLine("\x1b[0m");
  if (web.Open()) page.End();
  if (jsonListing.Open()) jsonWriter.End();
  // Every new listing reaches the disk before any takes its name.
  textio::CloseTogether({ascii.channel, ansi.channel, web.channel, jsonListing.channel});
  for (Listing* listing : {&ascii, &ansi, &web, &jsonListing}) listing->channel = 0;
}

}  // namespace listings
