#pragma once
// area: the area pass. Everything done for one file area: the exclusion list,
// the "/U" update of the catalogue, reading and sorting the catalogue, the
// entry scan that writes the listing lines, and the "/W" write-back.
//
// The working tables (EntryList, KeepFlags, ExcludeList) belong to the run and
// are reused by every area; each step refills the table it owns. They have no
// fixed capacity: the live elements are 1 to size() - 1. Element 0 holds no
// entry; the "/U" update marks KeepFlags(0) for a name the search does not
// find (BinSearch gives 0), so it serves as the sink of a miss.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "textio/textio.h"

namespace area {

using textio::Text;

// Runs the area pass for one area of the run: the area that
// board::State().CurrentArea numbers, which the template blocks show.
void AreaPass(const board::Area& a);

// ------------------------------------------------------ catalogue line grammar

enum class LineKind { Continuation, NonFile, File };
// The kind of a raw catalogue line, given the continuation prefix.
LineKind ClassifyLine(std::string_view line, std::string_view ext_desc_prefix);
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

// True when catalogue lines, read without a continuation prefix, are laid out
// with indented continuation lines: some line that begins with a blank or a
// tab, and holds more than blanks and tabs, stands right under a file line,
// or under another such line that does. Sorting those lines one by one would
// part them from their files. Indented headings do not make the layout: at
// the top of a catalogue, or under an empty line or a heading, they stand
// under no file line.
bool HasIndentedContinuations(std::span<const Text> lines);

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
  // What stood in the catalogue behind its text, from a stray Ctrl-Z on
  // (Ctrl-Z first), when it is more than padding; written back behind the
  // kept entries.
  std::string CatalogueTail;

  // What the area's steps found, for the log and the dry run's report:
  // the names that "/U" added (in a dry run: would add), in order;
  std::vector<Text> added;
  // and each one's entry: its lines, continuation lines each after CR LF;
  std::vector<Text> addedEntries;
  // the indexes in EntryList of the file entries whose file is missing, and
  // of those that a NOFILE pattern excludes, in order.
  std::vector<std::size_t> missingEntries;
  std::vector<std::size_t> excludedEntries;
  long presentFiles = 0;
};

// The tables of this run.
WorkingTables& Tables();

// True when the two characters of `sw` ("/U") occur anywhere in the switches.
bool SwitchOn(std::string_view switches, std::string_view sw);

// True when the area's "/U" or "/W" changes its catalogue.
bool WritesCatalogue(const board::Area& a);

// The catalogue of an area: its path followed by "FILES.BBS".
Text CatalogueName(const board::Area& a);

// Fills ExcludeList with every file of the area's directory that a NOFILE
// pattern matches, and sorts it.
void BuildExcludeList(const board::Area& a);
// "/U": appends to the catalogue one line (name, blank, updateText) for every
// file of the directory that it does not name and that is not excluded, in
// byte order of the names; a name whose line would not read back as a file
// line is left out. With DIZ, a new archive that carries a description gets
// the lines made from it instead, when they read back as its entry. All new
// lines reach the catalogue or none (a dry run appends none). The catalogue
// is read into EntryList on the way, and the new entries are added to it:
// true when EntryList then holds the catalogue as the reading step would
// read it, so that the reading step need not read it again.
bool UpdateCatalogue(const board::Area& a);
// Reads the catalogue into EntryList, continuation lines joined with CR LF,
// and what follows its text into CatalogueTail.
void ReadCatalogue(const board::Area& a);
// "/S": sorts the whole entries in byte order.
void SortEntries();
// Checks every entry against the directory, writes its listing lines, counts
// the present files in AreaFiles and AreaBytes, and marks KeepFlags.
void ScanEntries(const board::Area& a);
// "/W": replaces the catalogue, whole or not at all, with the kept entries and
// the catalogue's tail. In a dry run it writes nothing and reports what it
// would change.
void WriteCatalogue(const board::Area& a);

// The lines that "/U" appends in a dry run, taken into EntryList as the
// reading step would read them back.
void TakeInAdditions();

// The log's and the dry run's account of an area: its heading, the scan's
// figures, and the findings of the steps. Quiet without a log or dry run.
void NoteArea(long n, const board::Area& a);
void NoteAdditions(long n);
// With DIZ: where the new file `name` got its description, or why it got the
// UPDATE text instead; for the log.
void NoteDescription(std::string_view name, std::string_view how);
void NoteScan(long n, const board::Area& a);
// "/W": the catalogue's text before and the text it is given.
void NoteWriteBack(std::string_view old_text, std::string_view new_text);

// The number of lines of a catalogue's text (up to its first Ctrl-Z), as the
// reading step cuts them: a line ends at CR LF, a lone CR or a lone LF.
long TextLines(std::string_view bytes);
// The lines of a tail behind a Ctrl-Z, the Ctrl-Z itself left out.
long TailLines(std::string_view tail);
// The new text of the catalogue that "/W" writes: the kept entries, each
// followed by CR LF, and the catalogue's tail.
Text KeptText();
// True when a file line that names no file of the directory looks like a
// heading: it begins with "-", "*", a tab, or a box-drawing character.
bool LooksLikeHeading(std::string_view line);

// The 3-character month name of month 0..15: "???" for 0, "" past 12.
Text MonthName(int month);

}  // namespace area
