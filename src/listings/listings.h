#pragma once
// listings: the listings a run writes, and every line that goes into them.
// The ASCII listing (AVAIL), the ANSI listing (AVAILANSI), the web listing
// (AVAILHTML), a page made of the ANSI listing's lines, and the JSON listing
// (AVAILJSON), the same entries as data: checked and opened with their
// preambles, given the template blocks, the area index and one line per
// catalogue entry, and closed together at the end.
//
// Every line is written through Line: its ASCII form straight into the ASCII
// listing, its ANSI form built whole as a text, which goes to the ANSI
// listing and to the web listing. A listing that is not open is never
// written to, and the ANSI form is built only while the ANSI or the web
// listing is open. A new listing is one more Listing here, opened, fed and
// closed with the others.
//
// One Listings writes one set: the full listings, the new-files listings
// (NewFiles), or one area's listing (AreaFilesOf). A set may pack its ASCII
// and ANSI listings into a zip archive as well, written and closed with them.
//
// A listing is written to a temporary file beside it and takes its name only
// when the run closes all of them in order at its end: after a fatal error, an
// interrupt or a full disk the callers still find last night's listings whole
// (or none, where there were none), never one cut off in the middle.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "account/account.h"
#include "board/board.h"
#include "doskit/doskit.h"
#include "html/html.h"
#include "json/json.h"
#include "textio/textio.h"

namespace listings {

using textio::Text;

// A file entry of the catalogue, as the scan cut it.
struct FileEntry {
  std::string_view entry;        // whole: its continuation lines after CR LF
  std::string_view writtenName;  // the name as the catalogue writes it
  std::string_view name;         // the name in capitals, as the listings show it
  std::string_view description;  // the rest of the entry
};

// The web page's anchor of area n: "area-n".
std::string AreaAnchor(long number);

class Listings {
 public:
  struct Listing {
    bool enabled = false;  // the configuration asks for it
    int channel = 0;       // 0 while not open
    Text name;             // the file, as the configuration names it
    bool Open() const { return channel != 0; }
  };

  // The files of another set of listings; a form that is not enabled is not
  // written. The zip archive packs the ASCII listing and the ANSI one.
  struct Files {
    Listing ascii, ansi, web, zip;
  };

  // The full listings that the settings enable (AVAIL, AVAILANSI, AVAILHTML,
  // AVAILJSON, AVAILZIP), and their colours wrapped into prefixes. Opens
  // nothing. The settings must outlive the listings.
  explicit Listings(const board::Settings& settings);
  // Another set of listings, written in the same forms.
  Listings(const board::Settings& settings, const Files& files);

  bool AnyEnabled() const {
    return ascii.enabled || ansi.enabled || web.enabled || jsonListing.enabled || zip.enabled;
  }
  bool AnyOpen() const { return ascii.Open() || ansi.Open() || web.Open(); }
  // True when the ANSI listing's lines are wanted: the ANSI listing, the web
  // listing or both are open.
  bool AnsiLinesWanted() const { return ansi.Open() || web.Open(); }
  // True when the web listing links the names of present files.
  bool WebLinks() const { return web.enabled && webLinks; }
  // True when present files get their web address: for the web listing's
  // links or the JSON listing's.
  bool FileAddresses() const { return webLinks && (web.enabled || jsonListing.enabled); }

  // --- the run's ends
  // Tells the account of every enabled listing, in the order they are
  // opened, and checks each before any is opened: a listing that would
  // overwrite the configuration, a catalogue or another listing (by any
  // link, case or path) ends the run with 55 "File already open", naming
  // both, and one that exists as a kind of file no listing can be written to
  // with 75, with nothing written. The console then shows the listings
  // announced up to that one, as if they had been opened in turn.
  void Check(const board::Config& config, account::Account& account) const;
  // Checks the log (LOG) as an output before anything is written: a log that
  // is one file with the configuration, a catalogue or any listing the run
  // writes (by any link, case or path) ends the run with 55 "File already
  // open", naming both, before the log or anything else is written. A log
  // that is no regular file is left to its open, which refuses it.
  static void CheckLog(const board::Config& config);
  // Every file that Check checks, in its order: the full listings (ASCII,
  // ANSI, web, JSON, zip), the new-files ones (ASCII, ANSI, web, zip), then
  // each area's own (ASCII, ANSI); the ones the run locks beside its
  // catalogues.
  static std::vector<Text> FilesWritten(const board::Config& config);
  // Opens every enabled listing, each announced on the console, with its
  // preamble: ASCII first, then ANSI, then web, then JSON. The web page's
  // title is HTMLTITLE, else the first HEADER line, else the banner, each
  // with its macro codes replaced as in the HEADER block.
  void Open(const board::Config& config);
  // The area index: one line per area, then an empty line. In the web
  // listing each line links to its area's anchor.
  void AreaIndex(const board::AreaList& areas);
  // The same for some of the areas, each with its number.
  void AreaIndex(const std::vector<std::pair<long, const board::Area*>>& areas);
  // Every line of the block, formatted in the scope.
  void Block(const board::TemplateBlock& block, const board::Scope& scope);
  // An area begins: the web page's anchor of the area stands before its
  // first line, then the DIRHEADER block; the JSON listing opens the area.
  void AreaBegins(const board::TemplateBlock& dirHeader, const board::Scope& scope);
  // An area ends: the DIRFOOTER block; the JSON listing closes the area with
  // its figures.
  void AreaEnds(const board::TemplateBlock& dirFooter, const board::Scope& scope,
                const json::Figures& figures);
  // Ends the listings (the ANSI reset line, the page's end, the JSON
  // document's end, the zip archive) and closes them together with
  // `others`' (ended too): each takes its name only when all have reached
  // the disk.
  void Finish(Listings* others = nullptr);
  // Ends the listings without closing them; the zip archive is written
  // whole, its members stamped with `zipStamp`.
  void End();

  // --- the lines of the catalogue's entries
  // A non-file entry, whole, in the text colour.
  void NonFile(std::string_view entry);
  // A file entry whose file is missing ("/M"): the name field, the MISSING
  // text and the description.
  void Missing(const FileEntry& e);
  // A present file: the name field, its size (unless NOSIZE) and date
  // (unless NODATE), and the description. In the web listing the name links
  // to the file's web address.
  void Present(const FileEntry& e, const doskit::FoundFile& f);

  // --- lines as they are
  // One line: `ascii_part(channel)` writes its text into the ASCII listing,
  // `ansi_part(line)` appends the ANSI form to the empty text `line`, each
  // only when wanted; the line ends follow. The ASCII listing's line comes
  // first. `link`: where the line's first row links to in the web listing.
  template <typename AsciiPart, typename AnsiPart>
  void Line(AsciiPart&& ascii_part, AnsiPart&& ansi_part, const html::Link* link = nullptr) {
    if (ascii.Open()) {
      ascii_part(ascii.channel);
      textio::EndLine(ascii.channel);
    }
    if (AnsiLinesWanted()) {
      ansiLine_.clear();
      ansi_part(ansiLine_);
      AnsiLine(ansiLine_, link);
    }
    if (also != nullptr) also->Line(ascii_part, ansi_part, nullptr);
  }
  // One line of the same text in both, the ANSI one after `ansi_prefix`.
  void TextLine(std::string_view text, std::string_view ansi_prefix = {});
  // One line of the ANSI listing alone, built whole and without its line end:
  // written to the ANSI listing and to the web listing, each when open. An
  // entry with continuation lines holds CR LF between them; the web listing
  // takes it row by row, a row ending at CR LF, a lone CR or a lone LF (as
  // the system reads a text), and the link belongs to its first row.
  void AnsiLine(std::string_view line, const html::Link* link = nullptr);

  Listing ascii;
  Listing ansi;
  Listing web;
  Listing jsonListing;
  Listing zip;
  bool webLinks = false;  // HTMLBASE was given
  // The open announces nothing on the console (an area's listing, opened in
  // the middle of the area's console line).
  bool quiet = false;
  // The time the zip archive's members carry: the run's start, in seconds
  // since 1970.
  std::int64_t zipStamp = 0;
  // While set, every line (a template line, an entry's line, a line as it
  // is) is also written to these listings, in their forms: an area's own
  // listing receives the area's lines so.
  Listings* also = nullptr;
  // The web listing's writer; begun when the web listing is opened.
  html::Page page;
  // The JSON listing's writer; begun when the JSON listing is opened.
  json::Listing jsonWriter;
  // The colour prefixes of the ANSI listing: ESC "[0;" field "m".
  board::ColourSet colours;

 private:
  // The entry's ANSI line, of these pieces, into the ANSI listing and the
  // web listing, each when open: straight into the ANSI listing's channel,
  // joined in ansiLine_ for the web listing.
  void EntryAnsiLine(std::initializer_list<std::string_view> pieces, const html::Link* link);
  // A line of the ANSI listing into the web listing, when open.
  void WebLine(std::string_view line, const html::Link* link);
  // The area index's line of area n.
  void IndexLine(long n, const board::Area& area);
  // The block's lines as written, macro codes replaced, into blockLines_.
  void BlockLines(const board::TemplateBlock& block, const board::Scope& scope);

  const board::Settings* settings_;
  Text ansiLine_;  // the ANSI form of the line being written
  // The fields of the entry line at hand; its lines are written of them.
  Text name_;
  Text size_;
  Text date_;
  Text line_;  // a template line as written
  // The area's directory below the board's root, for the web addresses of
  // its files; none when it lies outside the root.
  std::optional<std::string> linkDirectory_;
  std::string address_;  // the web address of the file at hand
  std::vector<Text> blockLines_;  // a block's lines as written, for the JSON listing
  // What the ASCII and ANSI listings were given, for the zip archive.
  Text asciiCopy_;
  Text ansiCopy_;
};

// The new-files listing (AVAILNEW, AVAILNEWANSI, AVAILNEWHTML, AVAILNEWZIP):
// the present files dated no more than NEWDAYS whole days before the run's
// day, kept area by area while the area pass goes on and written whole after
// it, when it is known which areas have new files. Each new file's line is
// written as in the full listing.
class NewFiles {
 public:
  // `today`: the run's day, as DayNumber counts it.
  NewFiles(const board::Settings& settings, long today);
  // The area whose files follow.
  void AreaBegins(long number, const board::Area& a);
  // A present file of the area, kept when it is new.
  void Present(const FileEntry& e, const doskit::FoundFile& f);
  void AreaEnds();
  // Writes the listing behind its preamble: the NEWHEADER lines (HEADER's
  // without them), the index of the areas shown, each area with new files
  // between its DIRHEADER and DIRFOOTER lines, the NEWFOOTER lines (FOOTER's).
  // !C shows the areas shown, !H to !K their new files and bytes.
  void Write(const board::Config& config);

  Listings listings;

 private:
  struct Entry {
    Text entry, writtenName, name, description;
    doskit::FoundFile file;
  };
  struct Shown {
    long number = 0;
    const board::Area* area = nullptr;
    std::vector<Entry> entries;
    std::int64_t bytes = 0;
  };
  long today_;
  long days_;
  Shown area_;  // the area at hand
  std::vector<Shown> shown_;
};

// The files of the new-files listing.
Listings::Files NewFilesOf(const board::Settings& settings);
// The files of an area's own listing: AREALIST and AREALISTANSI joined to the
// area's path.
Listings::Files AreaFilesOf(const board::Settings& settings, const board::Area& a);
// True when `name` (folded, as the scan and "/U" hold it) is one of the
// area's own listings, which are never taken for the area's files.
bool IsAreaListing(const board::Settings& settings, std::string_view name);

// The number of the day since 1 January 1970 (Gregorian calendar).
long DayNumber(int year, int month, int day);
// True when the file's date is no more than `days` whole days before the day
// `today`, or after it. A date that names no day is never new.
bool IsNew(const doskit::FoundFile& f, long today, long days);

}  // namespace listings
