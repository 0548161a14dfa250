// The area pass: the console line with its progress words, the order of the
// area's steps, the DIRHEADER and DIRFOOTER blocks and the counters.

#include <string_view>

#include "area/area.h"
#include "board/board.h"
#include "listings/listings.h"
#include "textio/textio.h"

namespace area {
namespace {

constexpr std::string_view kAdding = "Adding...     ";
constexpr std::string_view kReading = "Reading...     ";
constexpr std::string_view kSorting = "Sorting...     ";
constexpr std::string_view kScanning = "Scanning...     ";
constexpr std::string_view kWriting = "Writing...     ";
// Covers the longest progress word.
constexpr int kProgressBlanks = 20;

// Shows a progress word at the area's progress column of the current row.
void ShowProgress(int column, std::string_view word) {
  textio::MoveToColumn(column);
  textio::WriteText(textio::kConsole, word);
}

}  // namespace

bool SwitchOn(std::string_view switches, std::string_view sw) {
  return switches.find(sw) != std::string_view::npos;
}

bool WritesCatalogue(const board::Area& a) {
  return SwitchOn(a.switches, "/U") || SwitchOn(a.switches, "/W");
}

void AreaPass(Run& run, long number, const board::Area& a) {
  WorkingTables tables;
  AreaPass(run, number, a, tables);
}

void AreaPass(Run& run, long number, const board::Area& a, WorkingTables& t) {
  const board::Config& config = run.config;
  board::Counters& counters = run.counters;
  const board::Scope scope{config, counters, number, &a};

  textio::EndLine(textio::kConsole);
  textio::WriteText(textio::kConsole, a.description);
  textio::WriteText(textio::kConsole, "... ");
  // "... " that ends in the last column leaves the cursor past the edge; the
  // progress words then go on the next row, not over the description.
  if (textio::CurrentColumn() == 1) textio::EndLine(textio::kConsole);
  const int column = textio::CurrentColumn();
  run.account.AreaBegins(number, a);
  // The run holds this area's lock already, unless the board has more
  // catalogues than locks can be held at once.
  const std::size_t locks = textio::LocksHeld();
  if (run.lockEachArea && WritesCatalogue(a)) {
    textio::LockForWriting({board::CatalogueName(a)}, config.settings.lockWait);
  }

  BuildExcludeList(config, a, t);
  run.listings.Block(config.dirHeader, scope);

  bool read = false;
  if (SwitchOn(a.switches, "/U")) {
    ShowProgress(column, kAdding);
    read = UpdateCatalogue(run, a, t);
  }
  ShowProgress(column, kReading);
  if (!read) ReadCatalogue(config.settings, a, t);
  if (SwitchOn(a.switches, "/S")) {
    ShowProgress(column, kSorting);
    SortEntries(t);
  }
  ShowProgress(column, kScanning);
  counters.AreaFiles = 0;
  counters.AreaBytes = 0;
  ScanEntries(run, a, t);
  run.account.Scanned({static_cast<long>(t.EntryList.size()) - 1,
                       static_cast<long>(counters.AreaFiles),
                       static_cast<long>(t.missingEntries.size()),
                       static_cast<long>(t.excludedEntries.size())});
  if (SwitchOn(a.switches, "/W")) {
    ShowProgress(column, kWriting);
    WriteCatalogue(run, a, t);
  }

  run.listings.Block(config.dirFooter, scope);
  textio::MoveToColumn(column);
  textio::WriteText(textio::kConsole, textio::Blanks(kProgressBlanks));

  textio::ReleaseLocks(locks);
  counters.TotalFiles += counters.AreaFiles;
  counters.TotalBytes += counters.AreaBytes;
}

}  // namespace area
