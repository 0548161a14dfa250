// The area pass: the console line with its progress words, the order of the
// area's steps, the DIRHEADER and DIRFOOTER blocks and the counters.

#include <span>
#include <string_view>

#include "account/account.h"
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

// The sort guard: true when "/S" may sort the area's entries. Without a
// continuation prefix, indented continuation lines are entries of their own,
// and sorting would part them from their files for good.
bool SortGuardLets(Run& run, const WorkingTables& t) {
  const board::Settings& settings = run.config.settings;
  if (!settings.extDescPrefix.empty() ||
      !HasIndentedContinuations(std::span<const Text>(t.EntryList).subspan(1))) {
    return true;
  }
  run.account.Guarded({account::GuardKind::Sort, settings.guards});
  return !settings.guards;
}

// The offline guard, after the scan of an area with "/K/W": when "/K" would
// drop every file entry whose file it looks for (a disk that is not mounted
// leaves an empty directory), or more than DROPLIMIT of them, the missing
// entries are kept.
void OfflineGuard(Run& run, const board::Counters& counters, WorkingTables& t) {
  const board::Settings& settings = run.config.settings;
  const long missing = static_cast<long>(t.missingEntries.size());
  const long files = missing + static_cast<long>(counters.AreaFiles);
  const long limit = settings.dropLimit;
  if (missing == 0 || limit == 100) return;
  const bool all = missing == files;
  if (!all && (limit == board::Settings::kNoDropLimit || missing * 100 <= limit * files)) return;
  run.account.Guarded({account::GuardKind::Offline, settings.guards, missing, files, limit});
  if (!settings.guards) return;
  for (std::size_t i : t.missingEntries) t.KeepFlags[i] = kKeep;
}

}  // namespace

bool SwitchOn(std::string_view switches, std::string_view sw) {
  return switches.find(sw) != std::string_view::npos;
}

bool WritesCatalogue(const board::Area& a) {
  return SwitchOn(a.switches, "/U") || SwitchOn(a.switches, "/W");
}

std::vector<Text> FilesWritten(const board::Settings& settings, const board::Area& a) {
  std::vector<Text> files;
  if (WritesCatalogue(a)) files.push_back(board::CatalogueName(a));
  if (settings.descriptionFile == board::DescriptionFile::Sync && SwitchOn(a.switches, "/W")) {
    files.push_back(textio::Join(a.path, kDescriptIon));
  }
  return files;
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
    textio::LockForWriting(FilesWritten(config.settings, a), config.settings.lockWait);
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
  if (SwitchOn(a.switches, "/S") && SortGuardLets(run, t)) {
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
  if (SwitchOn(a.switches, "/K") && SwitchOn(a.switches, "/W")) OfflineGuard(run, counters, t);
  if (SwitchOn(a.switches, "/W")) {
    ShowProgress(column, kWriting);
    WriteCatalogue(run, a, t);
    if (config.settings.descriptionFile == board::DescriptionFile::Sync) SyncDescriptIon(run, a, t);
  }

  run.listings.Block(config.dirFooter, scope);
  textio::MoveToColumn(column);
  textio::WriteText(textio::kConsole, textio::Blanks(kProgressBlanks));

  textio::ReleaseLocks(locks);
  counters.TotalFiles += counters.AreaFiles;
  counters.TotalBytes += counters.AreaBytes;
}

}  // namespace area
