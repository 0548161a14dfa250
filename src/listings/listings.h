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
// A listing is written to a temporary file beside it and takes its name only
// when the run closes all of them in order at its end: after a fatal error, an
// interrupt or a full disk the callers still find last night's listings whole
// (or none, where there were none), never one cut off in the middle.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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
    bool Open() const { return channel != 0; }
  };

  // The listings that the settings enable, and their colours wrapped into
  // prefixes. Opens nothing. The settings must outlive the listings.
  explicit Listings(const board::Settings& settings);

  bool AnyEnabled() const {
    return ascii.enabled || ansi.enabled || web.enabled || jsonListing.enabled;
  }
  // True when the ANSI listing's lines are wanted: the ANSI listing, the web
  // listing or both are open.
  bool AnsiLinesWanted() const { return ansi.Open() || web.Open(); }
  // True when the web listing links the names of present files.
  bool WebLinks() const { return web.enabled && webLinks; }
  // True when present files get their web address: for the web listing's
  // links or the JSON listing's.
  bool FileAddresses() const { return webLinks && (web.enabled || jsonListing.enabled); }

  // --- the run's ends
  // The fatal error that opening listing `index` (0 ASCII, 1 ANSI, 2 web,
  // 3 JSON, when enabled) would meet before anything is written: 55 "File already
  // open" when it is one file with the configuration, a catalogue or an
  // enabled listing before it (by any link, case or path), 75 when it is a
  // kind of file no listing can be written to; 0 when none.
  // `with`, when given, is set to what the listing clashes with ("the
  // catalogue games/FILES.BBS of area 1 "Games"").
  int ConflictAt(const board::Config& config, std::size_t index, Text* with = nullptr) const;
  // Tells the account of every enabled listing, in the order they are
  // opened, and checks each before any is opened: a listing that would
  // overwrite the configuration, a catalogue or another listing ends the run
  // with nothing written. The console then shows the listings announced up to
  // that one, as if they had been opened in turn.
  void Check(const board::Config& config, account::Account& account) const;
  // Opens every enabled listing, each announced on the console, with its
  // preamble: ASCII first, then ANSI, then web, then JSON. The web page's
  // title is HTMLTITLE, else the first HEADER line, else the banner, each
  // with its macro codes replaced as in the HEADER block.
  void Open(const board::Config& config);
  // The area index: one line per area, then an empty line. In the web
  // listing each line links to its area's anchor.
  void AreaIndex(const board::AreaList& areas);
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
  // document's end) and closes them together: each takes its name only when
  // all have reached the disk.
  void Finish();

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
  bool webLinks = false;  // HTMLBASE was given
  // The web listing's writer; begun when the web listing is opened.
  html::Page page;
  // The JSON listing's writer; begun when the JSON listing is opened.
  json::Listing jsonWriter;
  // The colour prefixes of the ANSI listing: ESC "[0;" field "m".
  board::ColourSet colours;

 private:
  // The entry's ANSI line in ansiLine_, into the ANSI listing and the web
  // listing, each when open.
  void EntryAnsiLine(const html::Link* link);
  // A line of the ANSI listing into the web listing, when open.
  void WebLine(std::string_view line, const html::Link* link);
  // The block's lines as written, macro codes replaced, into blockLines_.
  void BlockLines(const board::TemplateBlock& block, const board::Scope& scope);

  const board::Settings* settings_;
  Text ansiLine_;  // the ANSI form of the line being written
  // The fields of the entry line at hand, and its ASCII form.
  Text name_;
  Text size_;
  Text date_;
  Text line_;
  // The area's directory below the board's root, for the web addresses of
  // its files; none when it lies outside the root.
  std::optional<std::string> linkDirectory_;
  std::string address_;  // the web address of the file at hand
  std::vector<Text> blockLines_;  // a block's lines as written, for the JSON listing
};

}  // namespace listings
