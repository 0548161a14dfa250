// The area pass: the console line with its progress words, the order of the
// area's steps, the DIRHEADER and DIRFOOTER blocks and the counters.

#include <string_view>

#include "area/area.h"
#include "board/board.h"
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

WorkingTables& Tables() {
  static WorkingTables tables;  // State: refilled by every area
  return tables;
}

bool SwitchOn(std::string_view switches, std::string_view sw) {
  return switches.find(sw) != std::string_view::npos;
}

Text CatalogueName(const board::Area& a) { return textio::Join(a.path, "FILES.BBS"); }

bool WritesCatalogue(const board::Area& a) {
  return SwitchOn(a.switches, "/U") || SwitchOn(a.switches, "/W");
}

void AreaPass(const board::Area& a) {
  board::RunState& st = board::State();

  textio::EndLine(textio::kConsole);
  textio::WriteText(textio::kConsole, a.description);
  textio::WriteText(textio::kConsole, "... ");
  // "... " that ends in the last column leaves the cursor past the edge; the
  // progress words then go on the next row, not over the description.
  if (textio::CurrentColumn() == 1) textio::EndLine(textio::kConsole);
  const int column = textio::CurrentColumn();
  NoteArea(st.CurrentArea, a);
  // The run holds this area's lock already, unless the board has more
  // catalogues than locks can be held at once.
  const std::size_t locks = textio::LocksHeld();
  if (st.lockEachArea && WritesCatalogue(a)) {
    textio::LockForWriting({CatalogueName(a)}, st.settings.lockWait);
  }

  BuildExcludeList(a);
  board::PrintTemplateBlock(st.dirHeader);

  if (SwitchOn(a.switches, "/U")) {
    ShowProgress(column, kAdding);
    UpdateCatalogue(a);
    NoteAdditions(st.CurrentArea);
  }
  ShowProgress(column, kReading);
  ReadCatalogue(a);
  if (st.dryRun) TakeInAdditions();
  if (SwitchOn(a.switches, "/S")) {
    ShowProgress(column, kSorting);
    SortEntries();
  }
  ShowProgress(column, kScanning);
  st.AreaFiles = 0;
  st.AreaBytes = 0;
  ScanEntries(a);
  NoteScan(st.CurrentArea, a);
  if (SwitchOn(a.switches, "/W")) {
    ShowProgress(column, kWriting);
    WriteCatalogue(a);
  }

  board::PrintTemplateBlock(st.dirFooter);
  textio::MoveToColumn(column);
  textio::WriteText(textio::kConsole, textio::Blanks(kProgressBlanks));

  textio::ReleaseLocks(locks);
  st.TotalFiles += st.AreaFiles;
  st.TotalBytes += st.AreaBytes;
}

}  // namespace area
