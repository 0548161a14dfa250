// The entry scan: every entry is checked against the area's directory and
// written as one listing line (with its continuation lines) into each open
// listing; present files are counted and every entry is marked to keep or
// to drop for the write-back.

#include <optional>
#include <string_view>
#include <unordered_set>

#include "area/area.h"
#include "board/board.h"
#include "doskit/doskit.h"
#include "listings/listings.h"
#include "search/search.h"
#include "textio/textio.h"

namespace area {

std::string_view ListedName(const board::Settings& settings, const Text& name,
                            std::string_view written, Text& raised) {
  if (settings.nameCase == board::NameCase::Host) return written;
  if (settings.charset == host::Charset::Cp437) return name;
  raised = host::CapitalName(written);
  return raised;
}

void ScanEntries(Run& run, const board::Area& a, WorkingTables& t) {
  const board::Settings& settings = run.config.settings;
  listings::Listings& listings = run.listings;
  board::Counters& counters = run.counters;
  const bool drop_missing = SwitchOn(a.switches, "/K");
  const bool list_missing = SwitchOn(a.switches, "/M");
  // Without "/K/W" a missing file's entry stays; one that looks like a
  // heading is told, since "/K/W" would delete it.
  const bool deletes_missing = drop_missing && SwitchOn(a.switches, "/W");
  // The excluded names, each entry's name looked up among them at a cost
  // that does not grow with their number.
  const std::unordered_set<std::string_view> excluded(t.ExcludeList.begin() + 1,
                                                      t.ExcludeList.end());

  t.KeepFlags.assign(t.EntryList.size(), kKeep);
  t.missingEntries.clear();
  t.excludedEntries.clear();
  // The directory is taken as it stands when the scan first asks for a name
  // that its view does not hold; later missing names cost nothing more.
  const doskit::DirectorySnapshot snapshot;
  Text name;
  std::string_view description;
  std::string_view written;
  Text raised;
  Text specification;
  for (std::size_t i = 1; i < t.EntryList.size(); ++i) {
    textio::StopIfInterrupted();  // a scan without listings touches no channel
    const Text& entry = t.EntryList[i];
    if (IsNonFileEntry(entry, settings.extDescPrefix)) {
      listings.NonFile(entry);
      continue;
    }
    CutFileLine(entry, name, description, written);
    if (excluded.contains(name)) {
      t.KeepFlags[i] = kDrop;
      t.excludedEntries.push_back(i);
      continue;
    }
    // The run's own file is not one of the area's, and its size now is not
    // what it will be: its entry is copied through as it stands, like a
    // heading, never searched for, counted or dropped.
    if (search::BinSearch(t.RunFiles, static_cast<long>(t.RunFiles.size()) - 1, name) != 0) {
      listings.NonFile(entry);
      continue;
    }

    std::optional<doskit::FoundFile> found;
    if (Listable(name)) {
      specification.assign(a.path);
      textio::AppendTo(specification, name);
      found = doskit::FindFile(specification);
    }
    if (!found) {
      t.missingEntries.push_back(i);
      // The area's own listing is the run's file: its entry stays while the
      // listing is not there yet.
      if (drop_missing && !listings::IsAreaListing(settings, name)) t.KeepFlags[i] = kDrop;
      if (!deletes_missing && LooksLikeHeading(entry)) run.account.HeadingLikeKept(entry);
      if (list_missing) {
        listings.Missing({entry, written, ListedName(settings, name, written, raised), description});
      }
      continue;
    }

    counters.AreaFiles += 1;
    // The bytes count also with NOSIZE on, so the byte totals stay true.
    counters.AreaBytes += found->size;
    const listings::FileEntry file{entry, written, ListedName(settings, name, written, raised),
                                   description};
    listings.Present(file, *found);
    if (run.newFiles != nullptr) run.newFiles->Present(file, *found);
  }
}

}  // namespace area
