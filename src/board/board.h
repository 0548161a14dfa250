#pragma once
// board: what a run knows of the board. The settings and the areas as the
// configuration file gives them, the template blocks with their macro codes,
// the listings the run writes, and the counters of files and bytes.
//
// All of it lives in one RunState, created at start and reached through
// State(). Lists have no fixed capacity; their live elements are numbered
// from 1 (element 0 exists and holds nothing).

#include <cstdint>
#include <string_view>
#include <vector>

#include "html/html.h"
#include "textio/textio.h"

namespace board {

using textio::Text;

// Six colours, in the order of the COLOR fields: the fields as read.
struct ColourSet {
  Text nameColour;
  Text sizeColour;
  Text dateColour;
  Text descColour;
  Text missingColour;
  Text textColour;
};

// The settings as the configuration file gives them.
struct Settings {
  Text extDescPrefix;
  Text missingText;
  Text updateText;
  bool noDate = false;
  bool noSize = false;
  // DIZ: "/U" takes a new archive's description from the archive.
  bool diz = false;
  ColourSet colours;
  bool listAreas = false;
  bool asciiEnabled = false;
  Text asciiFileName;
  bool ansiEnabled = false;
  Text ansiFileName;
  // The web listing (AVAILHTML), and the prefix of its links (HTMLBASE): with
  // it set, a present file's name links to the prefix and its name on disk.
  bool htmlEnabled = false;
  Text htmlFileName;
  bool htmlLinks = false;
  Text htmlBase;
  bool ConfigErrorSeen = false;
  // LOG: the run's log file; empty for none.
  Text logFileName;
  // LOCKWAIT: how long a run waits, in seconds, for another that works on one
  // of its catalogues or listings.
  long lockWait = 600;
};

struct Area {
  Text description;
  Text path;      // joined directly in front of file names
  Text switches;  // in capitals
};

struct AreaList {
  std::vector<Area> areas{1};  // areas[1..areaCount]
  long areaCount = 0;
};

struct NofilePatterns {
  std::vector<Text> patterns{1};  // patterns[1..count], in capitals
  long count = 0;
};

struct TemplateLine {
  Text text;          // with macro codes
  Text colourPrefix;  // ESC "[0;" colour "m"
};

struct TemplateBlock {
  std::vector<TemplateLine> lines;  // in the order met (index 0 is line 1)
};

// ESC "[0;" c "m".
Text WrapColour(std::string_view c, textio::CallSite site = textio::CallSite::current());

// The listings a run writes: the ASCII listing (AVAIL), the ANSI listing
// (AVAILANSI) and the web listing (AVAILHTML), a page made of the ANSI
// listing's lines. Every line meant for the listings is written through Line:
// its ASCII form straight into the ASCII listing, its ANSI form built whole
// as a text, which goes to the ANSI listing and to the web listing. A listing
// that is not enabled is never written to, and the ANSI form is built only
// when the ANSI or the web listing is enabled.
class Listings {
 public:
  struct Listing {
    bool enabled = false;
    int channel = 0;  // 0 while not open
  };

  // The enabled flags of the settings, and their colours wrapped into
  // prefixes. Opens nothing.
  void Configure(const Settings& settings);

  bool AnyEnabled() const { return ascii.enabled || ansi.enabled || web.enabled; }
  // True when the ANSI listing's lines are wanted: for the ANSI listing, the
  // web listing or both.
  bool AnsiLinesWanted() const { return ansi.enabled || web.enabled; }
  // True when the web listing links the names of present files.
  bool WebLinks() const { return web.enabled && webLinks; }

  // One line: `ascii_part(channel)` writes its text into the ASCII listing,
  // `ansi_part(line)` appends the ANSI form to the empty text `line`, each
  // only when wanted; the line ends follow. The ASCII listing's line comes
  // first. `link`: where the line's first row links to in the web listing.
  template <typename AsciiPart, typename AnsiPart>
  void Line(AsciiPart&& ascii_part, AnsiPart&& ansi_part, const html::Link* link = nullptr) {
    if (ascii.enabled) {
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
  // written to the ANSI listing and to the web listing, each when enabled. An
  // entry with continuation lines holds CR LF between them; the web listing
  // takes it row by row, a row ending at CR LF, a lone CR or a lone LF (as
  // the system reads a text), and the link belongs to its first row.
  void AnsiLine(std::string_view line, const html::Link* link = nullptr);

  Listing ascii;
  Listing ansi;
  Listing web;
  bool webLinks = false;  // HTMLBASE was given
  // The web listing's writer; begun when the web listing is opened.
  html::Page page;
  // The colour prefixes of the ANSI listing: ESC "[0;" field "m".
  ColourSet colours;

 private:
  Text ansiLine_;  // the ANSI form of the line being written
};

struct RunState {
  float StartTime = 0;
  Text ConfigFileName;
  Settings settings;
  AreaList areaList;
  NofilePatterns nofilePatterns;
  TemplateBlock header, footer, dirHeader, dirFooter;
  Listings listings;
  // Counters never wrap: they are wide integers.
  long CurrentArea = 0;
  std::int64_t AreaFiles = 0;
  std::int64_t TotalFiles = 0;
  std::int64_t AreaBytes = 0;
  std::int64_t TotalBytes = 0;
  // --dry-run: everything is read and worked out, nothing is written.
  bool dryRun = false;
  // A board with more catalogues to lock than the process may hold open at
  // once: each area locks its catalogue for its own pass only.
  bool lockEachArea = false;
  // What the configuration reader noticed: "QELT.CFG:7: ..." lines. Unknown
  // keywords, and entries that a dry run warns about.
  std::vector<Text> unknownKeywords;
  std::vector<Text> configWarnings;
};

// The state of this run.
RunState& State();
// A fresh state, as at the start of a run.
void ResetState();

// Writes one template line to an open listing channel with its macro codes
// replaced, and CR LF. The date and time are read anew for every code.
void PrintTemplateLine(int channel, std::string_view text);
// Writes every line of the block to the open listings.
void PrintTemplateBlock(const TemplateBlock& block);

}  // namespace board
