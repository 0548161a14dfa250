#pragma once
// run: the program run. The main sequence, the configuration file, the
// template blocks with their macro codes, and the two listings.
//
// All state of a run lives in one RunState, created at start and reached
// through State(). Lists have no fixed capacity; their live elements are
// numbered from 1 (element 0 exists and is never filled).

#include <cstdint>
#include <string_view>
#include <vector>

#include "doskit/doskit.h"
#include "textio/textio.h"

namespace run {

using textio::Text;

// The one-line banner, on the console and near the top of both listings.
extern const std::string_view BannerText;

// Six ANSI colour prefixes, in the order of the COLOR fields. Until WrapColour
// they hold the fields as read.
struct ColourSet {
  Text nameColour;
  Text sizeColour;
  Text dateColour;
  Text descColour;
  Text missingColour;
  Text textColour;
};

struct Settings {
  Text extDescPrefix;
  Text missingText;
  Text updateText;
  bool noDate = false;
  bool noSize = false;
  ColourSet colours;
  bool listAreas = false;
  bool asciiEnabled = false;
  Text asciiFileName;
  bool ansiEnabled = false;
  Text ansiFileName;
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

struct RunState {
  float StartTime = 0;
  doskit::DtaBuffer DtaBuffer{};
  Text ConfigFileName;
  Settings settings;
  AreaList areaList;
  NofilePatterns nofilePatterns;
  TemplateBlock header, footer, dirHeader, dirFooter;
  // Counters never wrap: they are wide integers.
  long CurrentArea = 0;
  std::int64_t AreaFiles = 0;
  std::int64_t TotalFiles = 0;
  std::int64_t AreaBytes = 0;
  std::int64_t TotalBytes = 0;
  // The listing channels; 0 while not open.
  int AsciiListing = 0;
  int AnsiListing = 0;
  // --dry-run: everything is read and worked out, nothing is written.
  bool dryRun = false;
  // What the configuration reader noticed: "QELT.CFG:7: ..." lines. Unknown
  // keywords, and entries that a dry run warns about.
  std::vector<Text> unknownKeywords;
  std::vector<Text> configWarnings;
};

// The state of this run.
RunState& State();
// A fresh state, as at the start of a run.
void ResetState();

// The main sequence for the command tail made of the arguments. Returns the
// exit status of a run that ends in order: 0, or 2 when it stopped on unknown
// configuration keywords. A fatal error leaves it as a textio::FatalError,
// which main reports before the run's termination.
int Main(int argc, char** argv);

// The command tail: the arguments after the program's name, joined with one
// blank each. A leading --dry-run (or -n) is no part of it: `dry_run` tells
// whether it was there.
Text CommandTail(int argc, char** argv, bool* dry_run = nullptr);
// The configuration file's name for a command tail: leading blanks removed,
// a to z in capitals, "QELT.CFG" when nothing is left.
Text ConfigFileNameOf(std::string_view tail);

// Reads the configuration file into State(): the settings, the areas, the
// NOFILE patterns and the four template blocks. Each unknown keyword is shown
// on the console as it is met and sets settings.ConfigErrorSeen; the file is
// read to its end all the same. The end of the file inside an entry, or inside
// a last field whose quote is never closed, is "Input past end of file".
void ReadConfiguration(const Text& file_name);
// ESC "[0;" c "m".
Text WrapColour(std::string_view c, textio::CallSite site = textio::CallSite::current());

// Writes one template line to an open listing channel with its macro codes
// replaced, and CR LF. The date and time are read anew for every code.
void PrintTemplateLine(int channel, std::string_view text);
// Writes every line of the block to the open listings.
void PrintTemplateBlock(const TemplateBlock& block);

// The seconds from `start` to `now`, two readings of the seconds-since-
// midnight clock; a run that passed midnight still counts from its start.
float ElapsedSeconds(float start, float now);

// The listings: opened with their preambles, the area index, the closing.
void OpenListings();
void WriteAreaIndex();
void FinishListings();

}  // namespace run
