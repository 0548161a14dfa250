#pragma once
// account: what a run tells of itself as it goes. Every fact is told once,
// by one call, when it happens: the configuration read, each listing to be
// written, each area begun, each name "/U" adds and where its description
// came from, the scan's figures, each entry the write-back drops and what it
// made of the catalogue, a fatal error, the end.
//
// A real run tells its facts to its log (LOG); a dry run tells the same facts
// as its report on standard output, said as what the run would do. The two
// are two forms of one Account, so they cannot disagree: only the wording
// differs, and a form may leave out a fact it has no line for.
//
// A new fact is one more call here, with a line in each form.

#include <cstddef>
#include <memory>
#include <string_view>

#include "board/board.h"
#include "textio/textio.h"

namespace account {

using textio::Text;

// What the scan found: every entry is present, missing, excluded or another
// (non-file) entry.
struct ScanFigures {
  long entries = 0;
  long present = 0;
  long missing = 0;
  long excluded = 0;
};

enum class DropReason { Missing, Excluded };

// What "/W" did with the catalogue: its lines (up to a Ctrl-Z) before the
// write-back and after, whether its bytes changed, and the tail behind a
// Ctrl-Z it kept (0 bytes: none), and whether only the order of its lines
// changed.
struct WriteBackFigures {
  long linesBefore = 0;
  long linesAfter = 0;
  bool changed = false;
  std::size_t tailBytes = 0;
  long tailLines = 0;
  bool reordered = false;  // changed, but only in the order of its lines
};

// What a guard found in an area. Offline: "/K/W" would drop every file entry
// whose file it counts (`missing` of `files`), or more than DROPLIMIT of
// them (`dropLimit`, else board::Settings::kNoDropLimit). Sort: "/S" would
// sort continuation lines, indented under their files and read as entries
// of their own without EXTDESC, away from them. `held`: the guard held the
// step back; false when GUARDS OFF let it go on.
enum class GuardKind { Offline, Sort };
struct GuardFacts {
  GuardKind kind = GuardKind::Offline;
  bool held = true;
  long missing = 0;
  long files = 0;
  long dropLimit = board::Settings::kNoDropLimit;
};

class Account {
 public:
  virtual ~Account() = default;

  // True when the facts reach anybody: a step may leave out work that only
  // serves the account.
  virtual bool Listening() const = 0;

  // --- the run
  // The configuration has been read: its name, and what the reader noticed.
  virtual void ConfigurationRead(const board::Config& config) = 0;
  // A listing the run is about to write (`kind`: "ASCII", "ANSI", "web").
  virtual void ListingToWrite(std::string_view kind, const Text& name) = 0;
  // The fatal error that ends the run.
  virtual void Failed(const textio::FatalError& error) = 0;
  // The run's end: its exit status, and how long it took.
  virtual void Ended(int status, double seconds) = 0;

  // --- an area; the facts that follow AreaBegins are of that area
  virtual void AreaBegins(long number, const board::Area& a) = 0;
  // Under -k: the area's directory or catalogue cannot be read (the error
  // names which, and why); the area is left as it is and skipped.
  virtual void AreaSkipped(const textio::FatalError& error) = 0;
  // A file of the area's directory that can never be listed, and why; told
  // once a run.
  virtual void Unlistable(std::string_view name, std::string_view why) = 0;
  // "/U" adds a line for the file.
  virtual void Added(std::string_view name) = 0;
  // With DIZ: where the new file's description came from, or why it got the
  // UPDATE text instead.
  virtual void DescriptionOf(std::string_view name, std::string_view how) = 0;
  // A file line that names no file of the directory and looks like a
  // heading, which the area keeps (without "/K/W").
  virtual void HeadingLikeKept(std::string_view entry) = 0;
  virtual void Scanned(const ScanFigures& figures) = 0;
  // A guard's finding. A real run also warns of a step held back on
  // standard error, with or without a log, so that cron mails it.
  virtual void Guarded(const GuardFacts& facts) = 0;
  // "/W" drops an entry (continuation lines each after CR LF); `heading`:
  // its first line looks like a heading.
  virtual void Dropped(std::string_view entry, DropReason why, bool heading) = 0;
  virtual void WroteBack(const WriteBackFigures& figures) = 0;
  // DESCRIPTION SYNC: the area's DESCRIPT.ION after "/W", with `lines`
  // lines; `changed` false when it already said so and is left as it was.
  virtual void DescriptionsSynced(long lines, bool changed) = 0;
};

// The account of a real run: the run's log, opened when the configuration
// has been read and names one (nothing is told without it).
std::unique_ptr<Account> LogAccount();
// The account of a dry run: its report on standard output.
std::unique_ptr<Account> ReportAccount();

// The number of lines of an entry: its continuation lines each follow CR LF.
long EntryLines(std::string_view entry);
// The first line of an entry.
std::string_view FirstLine(std::string_view entry);
// "1 line", "2 lines".
Text Lines(long n);

}  // namespace account
