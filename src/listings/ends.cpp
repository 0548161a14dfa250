// The listings' ends: checked and opened with their preambles, the area
// index, and closed together.

#include <optional>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "listings/listings.h"
#include "zip/zip.h"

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
    if (others[i].SameFileAs(listing)) {
      if (with != nullptr) *with = names[i];
      return textio::err::kFileAlreadyOpen;
    }
  }
  return 0;
}

// A file the run writes beside the catalogues and the log.
struct Output {
  Text name;
  std::string_view kind;     // as the account names it
  std::string_view console;  // as the console announces it; empty: not announced
};

// Every output of the run in the order it is opened: the full listings, the
// new-files listings, then each area's own listing.
std::vector<Output> Outputs(const board::Config& config) {
  const board::Settings& s = config.settings;
  std::vector<Output> out;
  auto add = [&out](const Listings::Listing& listing, std::string_view kind,
                    std::string_view console) {
    if (listing.enabled) out.push_back({listing.name, kind, console});
  };
  const Listings full(s);
  add(full.ascii, "ASCII", " in ASCII");
  add(full.ansi, "ANSI", " in ANSI");
  add(full.web, "web", " in HTML");
  add(full.jsonListing, "JSON", " in JSON");
  add(full.zip, "zipped", " in ZIP");
  const Listings::Files added = NewFilesOf(s);
  add(added.ascii, "new-files ASCII", " in ASCII");
  add(added.ansi, "new-files ANSI", " in ANSI");
  add(added.web, "new-files web", " in HTML");
  add(added.zip, "new-files zipped", " in ZIP");
  for (long n = 1; n <= config.areaList.areaCount; ++n) {
    const Listings::Files own = AreaFilesOf(s, config.areaList.areas[static_cast<std::size_t>(n)]);
    add(own.ascii, "area ASCII", "");
    add(own.ansi, "area ANSI", "");
  }
  return out;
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

// The files an output may not be, and how a report names each: the
// configuration, every catalogue, then each output checked before.
struct Taken {
  explicit Taken(const board::Config& config) {
    files.push_back(textio::IdentifyFile(config.ConfigFileName));
    names.push_back("the configuration " + config.ConfigFileName);
    for (long n = 1; n <= config.areaList.areaCount; ++n) {
      const board::Area& a = config.areaList.areas[static_cast<std::size_t>(n)];
      files.push_back(textio::IdentifyFile(board::CatalogueName(a)));
      names.push_back("the catalogue " + board::CatalogueName(a) + " of area " +
                      std::to_string(n) + " \"" + a.description + "\"");
    }
  }
  // The conflict of the output with what is taken; then it is taken too.
  int Take(const Output& output, Text* with) {
    const textio::FileIdentity id = textio::IdentifyFile(output.name);
    const int error = ListingConflict(id, files, names, with);
    Add(id, output);
    return error;
  }
  void Add(const textio::FileIdentity& id, const Output& output) {
    files.push_back(id);
    names.push_back("the " + Text(output.kind) + " listing " + output.name);
  }
  std::vector<textio::FileIdentity> files;
  std::vector<Text> names;
};

}  // namespace

std::vector<Text> Listings::FilesWritten(const board::Config& config) {
  std::vector<Text> names;
  for (const Output& output : Outputs(config)) names.push_back(output.name);
  return names;
}

void Listings::Check(const board::Config& config, account::Account& account) const {
  const std::vector<Output> outputs = Outputs(config);
  // Each output is identified once: a board has two listings per area.
  Taken taken(config);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Output& listing = outputs[i];
    account.ListingToWrite(listing.kind, listing.name);
    Text with;
    if (const int error = taken.Take(listing, &with); error != 0) {
      for (std::size_t j = 0; j <= i; ++j) {
        if (!outputs[j].console.empty()) Announce(outputs[j].name, outputs[j].console);
      }
      const textio::ErrorSubject about(listing.name);
      // Both that clash: the listing, and what it would overwrite.
      textio::Fail(error, with.empty() ? Text() : "the " + Text(listing.kind) +
                                                     " listing would overwrite " + with);
    }
  }
}

void Listings::CheckLog(const board::Config& config) {
  const Text& log = config.settings.logFileName;
  if (log.empty()) return;
  const textio::FileIdentity id = textio::IdentifyFile(log);
  // A name that cannot be resolved, or a log that is no regular file, is
  // refused when the log is opened, and the run goes on without it.
  if (!id.known || (id.exists && !id.regular)) return;
  Taken taken(config);
  for (const Output& output : Outputs(config)) taken.Add(textio::IdentifyFile(output.name), output);
  for (std::size_t i = 0; i < taken.files.size(); ++i) {
    if (!taken.files[i].SameFileAs(id)) continue;
    const textio::ErrorSubject about(log);
    textio::Fail(textio::err::kFileAlreadyOpen, "the log would write into " + taken.names[i]);
  }
}

void Listings::Open(const board::Config& config) {
  const board::Settings& s = config.settings;
  auto open = [this](const Listing& listing, std::string_view kind) {
    if (!quiet) Announce(listing.name, kind);
    const int channel = textio::FreeChannel();
    textio::OpenText(listing.name, textio::OpenMode::Output, channel,
                     textio::Safety::WholeOrNothing);
    return channel;
  };
  if (ascii.enabled) {
    ascii.channel = open(ascii, " in ASCII");
    // The zip archive's members hold every byte, the preamble's too.
    if (zip.enabled) textio::CopyWrites(ascii.channel, &asciiCopy_);
    // The preamble: an empty line, the banner and an empty line.
    textio::EndLine(ascii.channel);
    textio::WriteText(ascii.channel, board::BannerText);
    textio::EndLine(ascii.channel);
    textio::EndLine(ascii.channel);
  }
  if (ansi.enabled) {
    ansi.channel = open(ansi, " in ANSI");
    if (zip.enabled) textio::CopyWrites(ansi.channel, &ansiCopy_);
  }
  if (web.enabled) {
    web.channel = open(web, " in HTML");
    page.Begin(web.channel, PageTitle(config));
  }
  if (jsonListing.enabled) {
    jsonListing.channel = open(jsonListing, " in JSON");
    jsonWriter.Begin(jsonListing.channel, QELT_VERSION, StartedText(), s.extDescPrefix);
  }
  if (zip.enabled) zip.channel = open(zip, " in ZIP");
  if (AnsiLinesWanted()) {
    // The text colour alone on the first line, so that the banner shows in it.
    AnsiLine(colours.textColour);
    AnsiLine(board::BannerText);
    AnsiLine("");
  }
}

void Listings::IndexLine(long n, const board::Area& area) {
  // In the web listing the whole line links to the area's anchor.
  const std::string href = "#" + AreaAnchor(n);
  Text text;
  AppendIndexLine(text, n, area);
  const html::Link link{0, text.size(), href};
  Line([&](int channel) { WriteIndexLine(channel, n, area); },
       [&](Text& line) { line += text; }, &link);
}

void Listings::AreaIndex(const board::AreaList& areas) {
  for (long n = 1; n <= areas.areaCount; ++n) {
    IndexLine(n, areas.areas[static_cast<std::size_t>(n)]);
  }
  TextLine("");
}

void Listings::AreaIndex(const std::vector<std::pair<long, const board::Area*>>& areas) {
  for (const auto& [n, area] : areas) IndexLine(n, *area);
  TextLine("");
}

void Listings::End() {
  // The terminal's colours reset, in the ANSI listing alone.
  if (AnsiLinesWanted()) AnsiLine("\x1b[0m");
  if (web.Open()) page.End();
  if (jsonListing.Open()) jsonWriter.End();
  if (zip.Open()) {
    for (const Listing* listing : {&ascii, &ansi}) {
      if (listing->Open()) textio::CopyWrites(listing->channel, nullptr);
    }
    std::vector<zip::Member> members;
    if (ascii.Open()) members.push_back({zip::MemberName(ascii.name), asciiCopy_});
    if (ansi.Open()) members.push_back({zip::MemberName(ansi.name), ansiCopy_});
    textio::WriteText(zip.channel, zip::Archive(members, zipStamp));
    asciiCopy_ = Text();
    ansiCopy_ = Text();
  }
}

void Listings::Finish(Listings* others) {
  End();
  Listings none(*settings_, Files{});
  Listings& o = others != nullptr ? *others : none;
  if (others != nullptr) o.End();
  // Every new listing reaches the disk before any takes its name.
  textio::CloseTogether({ascii.channel, ansi.channel, web.channel, jsonListing.channel,
                         zip.channel, o.ascii.channel, o.ansi.channel, o.web.channel,
                         o.zip.channel});
  for (Listings* l : {this, &o}) {
    for (Listing* listing : {&l->ascii, &l->ansi, &l->web, &l->jsonListing, &l->zip}) {
      listing->channel = 0;
    }
  }
}

}  // namespace listings
