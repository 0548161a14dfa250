#pragma once
// board: what a run knows of the board. The configuration as read (one
// Config: the settings, the areas, the NOFILE patterns, the four template
// blocks, and what the reader noticed on the way), which nothing changes
// after it is read; the counters of files and bytes; and the template lines'
// macro codes, formatted in the scope handed to them.
//
// Lists have no fixed capacity; their live elements are numbered from 1
// (element 0 exists and holds nothing).

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/host.h"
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

// Capitals: names in capitals, a DOS board's way. Host: a new file's name as
// the host spells it, and names listed as the catalogue spells them.
enum class NameCase { Capitals, Host };
// Ignore: DESCRIPT.ION is a file like any other. Read: "/U" takes a new
// file's description from it. Sync: also, "/W" writes it anew beside the
// catalogue.
enum class DescriptionFile { Ignore, Read, Sync };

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
  // HTMLTITLE: the web listing's title, with macro codes; without it the
  // title is the first HEADER line's text, or the banner without one.
  bool htmlTitleSet = false;
  Text htmlTitle;
  // AVAILJSON: the JSON listing, the board as one JSON document.
  bool jsonEnabled = false;
  Text jsonFileName;
  bool ConfigErrorSeen = false;
  // LOG: the run's log file; empty for none.
  Text logFileName;
  // LOCKWAIT: how long a run waits, in seconds, for another that works on one
  // of its catalogues or listings.
  long lockWait = 600;
  // DROPLIMIT: "/K" keeps every entry of an area also when more than this
  // percentage of its files is missing; kNoDropLimit: only when all are, 100:
  // never.
  long dropLimit = kNoDropLimit;
  // GUARDS: false for OFF, when "/K" and "/S" do what they say whatever the
  // catalogue looks like.
  bool guards = true;
  static constexpr long kNoDropLimit = -1;
  // CHARSET: the character set of the board's texts and names.
  host::Charset charset = host::Charset::Cp437;
  // NAMECASE: how "/U" writes a new file's name and the listings show names.
  NameCase nameCase = NameCase::Capitals;
  // DESCRIPTION: what "/U" and "/W" do with an area's DESCRIPT.ION.
  DescriptionFile descriptionFile = DescriptionFile::Ignore;
  // The new-files listing (AVAILNEW, AVAILNEWANSI, AVAILNEWHTML): the files
  // dated no more than NEWDAYS whole days before the run's day.
  bool newAsciiEnabled = false;
  Text newAsciiFileName;
  bool newAnsiEnabled = false;
  Text newAnsiFileName;
  bool newHtmlEnabled = false;
  Text newHtmlFileName;
  long newDays = 7;
  // The listing of each area alone, in the area's directory (AREALIST,
  // AREALISTANSI): the name joined to the area's path.
  bool areaAsciiEnabled = false;
  Text areaAsciiFileName;
  bool areaAnsiEnabled = false;
  Text areaAnsiFileName;
  // The zipped lists (AVAILZIP, AVAILNEWZIP): the ASCII and ANSI listings, full
  // or new, packed into one archive.
  bool zipEnabled = false;
  Text zipFileName;
  bool newZipEnabled = false;
  Text newZipFileName;
};

struct Area {
  Text description;
  Text path;      // joined directly in front of file names
  Text switches;  // in capitals
  Text place = {};  // the line of its AREA entry, as "QELT.CFG:12"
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

// The configuration of a run, as the configuration file gives it.
struct Config {
  Text ConfigFileName;
  Settings settings;
  AreaList areaList;
  NofilePatterns nofilePatterns;
  TemplateBlock header, footer, dirHeader, dirFooter;
  // The new-files listing's own header and footer (NEWHEADER, NEWFOOTER);
  // without lines it takes HEADER's and FOOTER's.
  TemplateBlock newHeader, newFooter;
  // What the reader noticed: "QELT.CFG:7: ..." lines. Unknown keywords (and
  // values that are not of their keyword's kind, which stop the run as they
  // do), and entries that a dry run warns about.
  std::vector<Text> unknownKeywords;
  std::vector<Text> configWarnings;
  // Where each listing's name and the log's was set, for a failure on it:
  // the name as the run uses it, and "QELT.CFG:3: AVAIL sets ...".
  struct NamePlace {
    Text name;
    Text line;
  };
  std::vector<NamePlace> namePlaces;
};

// The counters of the run. They never wrap: they are wide integers.
struct Counters {
  std::int64_t AreaFiles = 0;
  std::int64_t TotalFiles = 0;
  std::int64_t AreaBytes = 0;
  std::int64_t TotalBytes = 0;
};

// The one-line banner, on the console and near the top of the listings.
extern const std::string_view BannerText;

// ESC "[0;" c "m".
Text WrapColour(std::string_view c, textio::CallSite site = textio::CallSite::current());

// The catalogue of an area: its path followed by "FILES.BBS".
Text CatalogueName(const Area& a);

// Where a template line is formatted: the configuration, the counters, and
// the area at hand. Outside the area pass `area` is null, and `areaNumber` is
// 0 before it and the number after the last area (areaCount + 1) behind it,
// as the !D code shows.
struct Scope {
  const Config& config;
  const Counters& counters;
  long areaNumber = 0;
  const Area* area = nullptr;
  // What !C shows: the areas a listing shows, where it shows fewer than the
  // configuration's (the new-files listing); the configuration's when -1.
  long areasShown = -1;
};

// Appends the text of a template line with its macro codes replaced, as they
// stand in the scope. The clock is read anew for every code.
void AppendTemplateText(Text& out, std::string_view text, const Scope& scope);
// Writes one template line to an open channel with its macro codes replaced,
// and CR LF.
void PrintTemplateLine(int channel, std::string_view text, const Scope& scope);

}  // namespace board
