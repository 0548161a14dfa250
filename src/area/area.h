#pragma once
// area: the area pass. Everything done for one file area: the exclusion list,
// the "/U" update of the catalogue, reading and sorting the catalogue, the
// entry scan that writes the listing lines, and the "/W" write-back.
//
// The pass is handed the run's context (a Run: the configuration, the mode,
// the counters, the listings and the account) and keeps its working tables
// (EntryList, KeepFlags, ExcludeList) for itself; each step fills the table
// it owns. They have no fixed capacity: the live elements are 1 to size() - 1.
// Element 0 holds no entry; the "/U" update marks KeepFlags(0) for a name the
// search does not find (BinSearch gives 0), so it serves as the sink of a
// miss.
//
// A dry run is the same pass with the dry run's account: the two places that
// write a catalogue, the "/U" append and the "/W" write-back, look at the
// mode, and nothing else does.

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "account/account.h"
#include "board/board.h"
#include "diz/diz.h"
#include "listings/listings.h"
#include "textio/textio.h"

namespace area {

using textio::Text;

// Write: the run writes what it works out. DryRun: it reads everything and
// works everything out, and writes no catalogue (nor listing, lock or log).
enum class Mode { Write, DryRun };

// What a run hands down to every area: the configuration as read, the mode,
// the counters, the listings and the account.
struct Run {
  const board::Config& config;
  Mode mode;
  account::Account& account;
  listings::Listings listings;
  board::Counters counters;
  // A board with more catalogues to lock than the process may hold open at
  // once: each area locks its catalogue for its own pass only.
  bool lockEachArea = false;
  // -k: an area whose directory or catalogue cannot be read is told of, left
  // as it is and skipped, and the run goes on; `skippedAreas` counts them.
  bool keepGoing = false;
  long skippedAreas = 0;
  // The files no area can ever list that were told of: each once a run.
  std::set<std::string> unlistableTold = {};
  // The new-files listing, which keeps each area's new files as they are
  // listed; none when the run writes none.
  listings::NewFiles* newFiles = nullptr;
};

struct WorkingTables;

// Runs the area pass for area `number` of the run, `a`.
void AreaPass(Run& run, long number, const board::Area& a);
// The same, with working tables that the caller looks at afterwards.
void AreaPass(Run& run, long number, const board::Area& a, WorkingTables& t);

// ------------------------------------------------------ catalogue line grammar

enum class LineKind { Continuation, NonFile, File };
// The kind of a raw catalogue line, given the continuation prefix.
LineKind ClassifyLine(std::string_view line, std::string_view ext_desc_prefix);
// True when the area may list a file of this name: a name holding `\`, `/`
// or `:` could stand in a catalogue line, but it is never searched for (it
// could reach outside the area's directory), so it would always read as
// missing and "/U" would add it on every run. Such a file is neither added
// nor excluded, and an entry naming it is missing.
bool Listable(std::string_view name);
// True when an entry (or a raw line) is a non-file line: empty, or its first
// character is one of the non-file markers.
bool IsNonFileLine(std::string_view line);
// The first line of an entry: the entry up to its first joined continuation
// line.
std::string_view FirstLine(std::string_view entry);
// True when the scan treats the entry as a non-file entry, which its first
// line decides: a non-file line (an empty one too, whatever continuation lines
// join it), or a line that begins with the continuation prefix (a
// continuation line that stood before the catalogue's first entry; no other
// entry can begin so).
bool IsNonFileEntry(std::string_view entry, std::string_view ext_desc_prefix);
// Cuts a file line into the name in capitals and the description. The name
// ends at the first blank, at the first tab behind its first character, or at
// the end of the entry's first line; the description follows without its
// leading blanks and tabs, so a name-only line keeps its continuation lines as
// its description. The description is a part of `line`, valid as long as the
// line is.
void CutFileLine(std::string_view line, Text& name, std::string_view& description);
// The same, with the name also as the line writes it (a part of `line`).
// "In capitals" is by the board's character set: a to z on a DOS board,
// Unicode's case folding on a UTF-8 board.
void CutFileLine(std::string_view line, Text& name, std::string_view& description,
                 std::string_view& written);
// The name a listing shows for a file entry: in capitals (NAMECASE
// CAPITALS: the folded name on a DOS board, each character raised on a UTF-8
// board), or as the catalogue writes it (NAMECASE HOST). `raised` holds the
// text when neither `name` nor `written` is it.
std::string_view ListedName(const board::Settings& settings, const Text& name,
                            std::string_view written, Text& raised);

// True when catalogue lines, read without a continuation prefix, are laid out
// with indented continuation lines: some line that begins with a blank or a
// tab, and holds more than blanks and tabs, stands right under a file line,
// or under another such line that does. Sorting those lines one by one would
// part them from their files. Indented headings do not make the layout: at
// the top of a catalogue, or under an empty line or a heading, they stand
// under no file line.
bool HasIndentedContinuations(std::span<const Text> lines);

// ------------------------------------------------------------ DESCRIPT.ION

inline constexpr std::string_view kDescriptIon = "DESCRIPT.ION";

// The bytes of the area's DESCRIPT.ION, found without regard to case;
// `found` false (and nothing read) when the area has none. A file that
// cannot be read ends the run.
std::string ReadDescriptIon(const board::Area& a, bool& found,
                            textio::CallSite site = textio::CallSite::current());

// An area's DESCRIPT.ION as "/U" asks it, read on the first question.
class DescriptIon {
 public:
  DescriptIon(const board::Settings& settings, const board::Area& a);
  // True when DESCRIPTION is set: the file is asked.
  bool Read() const { return read_; }
  // The description of the file `name` (folded, as the search gives it): the
  // first line that names it, when that has a text; null otherwise.
  const std::string* Find(const Text& name) const;

 private:
  const board::Area& area_;
  bool read_;
  mutable bool loaded_ = false;
  mutable std::vector<diz::DescriptIonEntry> entries_;
  mutable std::unordered_map<Text, std::size_t> first_;  // the first entry of each folded name
};

// The files that the pass of area `a` writes, named the DOS way: its
// catalogue with "/U" or "/W", and with DESCRIPTION SYNC and "/W" its
// DESCRIPT.ION. The run locks them before it changes any.
std::vector<Text> FilesWritten(const board::Settings& settings, const board::Area& a);

// ------------------------------------------------------------ the area's steps

inline constexpr std::int16_t kKeep = -1;
inline constexpr std::int16_t kDrop = 0;

struct WorkingTables {
  // The catalogue entries (during "/U": the directory's file names).
  std::vector<Text> EntryList{1};
  // Parallel to EntryList: kKeep or kDrop.
  std::vector<std::int16_t> KeepFlags{1};
  // The directory's names that match a NOFILE pattern, sorted.
  std::vector<Text> ExcludeList{1};
  // The directory's names that are the run's own files (the catalogue, a
  // listing, the log), sorted: never added by "/U", never searched for; an
  // entry that names one is listed and kept as it stands, like a heading.
  std::vector<Text> RunFiles{1};
  // What stood in the catalogue behind its text, from a stray Ctrl-Z on
  // (Ctrl-Z first), when it is more than padding; written back behind the
  // kept entries.
  std::string CatalogueTail;

  // What the steps found: the names that "/U" adds (in a dry run: would
  // add), in order, and each one's entry (its lines joined with CR LF);
  std::vector<Text> added;
  std::vector<Text> addedEntries;
  // the indexes in EntryList of the file entries whose file is missing, and
  // of those that a NOFILE pattern excludes, in order.
  std::vector<std::size_t> missingEntries;
  std::vector<std::size_t> excludedEntries;

  // Areas follow this one: the files it writes are closed in turn, their
  // syncs going on while the next area is read (CloseWritten).
  bool areasFollow = false;
};

// True when the two characters of `sw` ("/U") occur anywhere in the switches.
bool SwitchOn(std::string_view switches, std::string_view sw);

// True when the area's "/U" or "/W" changes its catalogue.
bool WritesCatalogue(const board::Area& a);

// Fills ExcludeList with every file of the area's directory that a NOFILE
// pattern matches, and RunFiles with those that the run writes; sorts both.
void BuildExcludeList(const board::Config& config, const board::Area& a, WorkingTables& t);
// "/U": appends to the catalogue one line (name, blank, updateText) for every
// file of the directory that it does not name and that is not excluded, in
// byte order of the names; a name whose line would not read back as a file
// line is left out. With DIZ, a new archive that carries a description gets
// the lines made from it instead, when they read back as its entry. All new
// lines reach the catalogue or none (a dry run appends none, and takes the
// new entries in all the same). The catalogue is read into EntryList on the
// way, and the new entries are added to it: true when EntryList then holds
// the catalogue as the reading step would read it, so that the reading step
// need not read it again.
bool UpdateCatalogue(Run& run, const board::Area& a, WorkingTables& t);
// Reads the catalogue into EntryList, continuation lines joined with CR LF,
// and what follows its text into CatalogueTail.
void ReadCatalogue(const board::Settings& settings, const board::Area& a, WorkingTables& t);
// "/S": sorts the whole entries in byte order.
void SortEntries(WorkingTables& t);
// Checks every entry against the directory, writes its listing lines, counts
// the present files in AreaFiles and AreaBytes, and marks KeepFlags.
void ScanEntries(Run& run, const board::Area& a, WorkingTables& t);
// "/W": replaces the catalogue, whole or not at all, with the kept entries and
// the catalogue's tail, and tells the account what it dropped and what it
// made of the catalogue. A dry run writes nothing and tells the same.
void WriteCatalogue(Run& run, const board::Area& a, const WorkingTables& t);
// Closes a file the area pass wrote (the catalogue, DESCRIPT.ION): in turn
// when areas follow (textio::CloseInTurn), else at once, so that the last
// area's files, like every file of a board of one area, have taken their
// names when its pass ends.
void CloseWritten(const WorkingTables& t, int channel,
                  textio::CallSite site = textio::CallSite::current());
// DESCRIPTION SYNC, after "/W": writes the area's DESCRIPT.ION anew, whole or
// not at all: one line for each kept entry whose file is present and has a
// description, in the catalogue's order, under the name as the host spells
// it; then the lines of the old file for files the catalogue does not name,
// as they were. A file that already says all that is left as it is; an area
// without descriptions or a DESCRIPT.ION gets none. A dry run tells the
// account what it would write, and writes nothing.
void SyncDescriptIon(Run& run, const board::Area& a, const WorkingTables& t);

// The number of lines of a catalogue's text (up to its first Ctrl-Z), as the
// reading step cuts them: a line ends at CR LF, a lone CR or a lone LF.
long TextLines(std::string_view bytes);
// The lines of a tail behind a Ctrl-Z, the Ctrl-Z itself left out.
long TailLines(std::string_view tail);
// The new text of the catalogue that "/W" writes: the kept entries, each
// followed by CR LF, and the catalogue's tail.
Text KeptText(const WorkingTables& t);
// True when a file line that names no file of the directory looks like a
// heading: it begins with "-", "*", a tab, or a box-drawing character.
bool LooksLikeHeading(std::string_view line);

}  // namespace area
