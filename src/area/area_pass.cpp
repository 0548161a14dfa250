// The area pass: the console line with its progress words, the order of the
// area's steps, the DIRHEADER and DIRFOOTER blocks and the counters.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "account/account.h"
#include "area/area.h"
#include "board/board.h"
#include "host/host.h"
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

// While alive, the listings' lines go to `also` as well.
class AlsoTo {
 public:
  AlsoTo(listings::Listings& listings, listings::Listings* also) : listings_(listings) {
    listings_.also = also;
  }
  ~AlsoTo() { listings_.also = nullptr; }
  AlsoTo(const AlsoTo&) = delete;
  AlsoTo& operator=(const AlsoTo&) = delete;

 private:
  listings::Listings& listings_;
};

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

// What a failure in the area adds to its line on standard error: the AREA
// entry that set the path, where a relative path is taken from, and what the
// configuration reader warned about that entry.
std::vector<std::string> NotesOn(const board::Config& config, const board::Area& a) {
  std::vector<std::string> notes;
  if (a.place.empty()) return notes;
  std::string line = a.place + ": AREA \"" + a.description + "\" sets the path \"" + a.path + "\"";
  const bool relative = a.path.empty() || (a.path.front() != '/' && a.path.front() != '\\');
  if (relative) line += ", taken from the working directory " + host::CurrentDirectory();
  notes.push_back(std::move(line));
  const std::string prefix = a.place + ": ";
  for (const Text& warning : config.configWarnings) {
    if (warning.compare(0, prefix.size(), prefix) == 0) notes.push_back(warning);
  }
  return notes;
}

// Under -k: what keeps the area from being read, found before anything of it
// is touched: its directory, or a catalogue that is missing (where "/U" does
// not make one) or cannot be opened.
textio::FatalError ReadProblemOf(const board::Area& a) {
  textio::FatalError problem;
  if (const host::DosError error = host::ViewDosDirectory(a.path).error; error != 0) {
    problem.number = error;
    problem.subject = a.path.empty() ? "." : a.path;
  } else {
    const Text catalogue = board::CatalogueName(a);
    int open_error = textio::InputOpenError(catalogue);
    if (open_error == textio::err::kFileNotFound && SwitchOn(a.switches, "/U")) open_error = 0;
    problem.number = open_error;
    problem.subject = catalogue;
  }
  if (problem.number != 0) problem.message = textio::MessageText(problem.number);
  return problem;
}

// The area that cannot be read, skipped: told on standard error and to the
// account; in the listings its header, a line that says so, its footer.
void SkipArea(Run& run, long number, const board::Area& a, const textio::FatalError& problem,
              const board::Scope& scope) {
  ++run.skippedAreas;
  host::ErrorLine(textio::ErrorLineOf(problem) + ": area " + std::to_string(number) + " \"" +
                  a.description + "\" is left as it is and skipped");
  for (const std::string& note : NotesOn(run.config, a)) host::ErrorLine(note);
  run.account.AreaSkipped(problem);
  run.counters.AreaFiles = 0;
  run.counters.AreaBytes = 0;
  run.listings.Block(run.config.dirHeader, scope);
  run.listings.TextLine("This area could not be read: " + problem.message,
                        run.listings.colours.missingColour);
  run.listings.Block(run.config.dirFooter, scope);
}

// Why a file of the directory can never be listed; empty when it can be.
std::string_view WhyNeverListed(std::string_view host_name) {
  for (char c : host_name) {
    if (c == ' ') return "its name holds a blank, where a catalogue line ends a file's name";
    if (static_cast<unsigned char>(c) < ' ') {
      return "its name holds a tab or a control character, which a catalogue line cannot hold";
    }
  }
  if (!Listable(host_name)) {
    return "its name holds a \\ or a :, which is never searched for (it could lead outside the "
           "area)";
  }
  return {};
}

// Tells, once a run, of each file in the area's directory that no catalogue
// line can ever name, so that it is not left out without a word every night.
void TellUnlistable(Run& run, const board::Area& a) {
  const host::DosDirectory dir = host::ViewDosDirectory(a.path);
  if (dir.error != 0 || !dir.view) return;
  const auto tell = [&](const std::string& name) {
    const std::string_view why = WhyNeverListed(name);
    if (why.empty() || !run.unlistableTold.insert(dir.view->host_dir + name).second) return;
    host::ErrorLine("qelt: " + a.path + name + ": never listed: " + std::string(why));
    run.account.Unlistable(name, why);
  };
  for (const std::string& name : dir.view->unlistable) tell(name);
  for (const host::DirEntry& entry : dir.view->entries) {
    if (!Listable(entry.host_name)) tell(std::string(entry.host_name));
  }
}

}  // namespace

bool SwitchOn(std::string_view switches, std::string_view sw) {
  return switches.find(sw) != std::string_view::npos;
}

void CloseWritten(const WorkingTables& t, int channel, textio::CallSite site) {
  if (t.areasFollow) {
    textio::CloseInTurn(channel, site);
  } else {
    textio::CloseChannel(channel, site);
  }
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
  // The area before may still be committing a file of this directory: it
  // takes its name before this pass looks.
  textio::AwaitCommitsIn(a.path);
  t.areasFollow = number < config.areaList.areaCount;

  textio::EndLine(textio::kConsole);
  textio::WriteText(textio::kConsole, a.description);
  textio::WriteText(textio::kConsole, "... ");
  // "... " that ends in the last column leaves the cursor past the edge; the
  // progress words then go on the next row, not over the description.
  if (textio::CurrentColumn() == 1) textio::EndLine(textio::kConsole);
  const int column = textio::CurrentColumn();
  run.account.AreaBegins(number, a);
  if (run.keepGoing) {
    if (const textio::FatalError problem = ReadProblemOf(a); problem.number != 0) {
      SkipArea(run, number, a, problem, scope);
      return;
    }
  }
  const textio::ErrorNotes notes(NotesOn(config, a));
  // The run holds this area's lock already, unless the board has more
  // catalogues than locks can be held at once.
  const std::size_t locks = textio::LocksHeld();
  if (run.lockEachArea && WritesCatalogue(a)) {
    textio::LockForWriting(FilesWritten(config.settings, a), config.settings.lockWait);
  }

  BuildExcludeList(config, a, t);
  TellUnlistable(run, a);
  // The area's own listing (AREALIST, AREALISTANSI) is given every line the
  // area gives the full listing, from its DIRHEADER to its DIRFOOTER.
  std::optional<listings::Listings> own;
  const listings::Listings::Files own_files = listings::AreaFilesOf(config.settings, a);
  if (run.mode == Mode::Write && (own_files.ascii.enabled || own_files.ansi.enabled)) {
    own.emplace(config.settings, own_files);
    own->quiet = true;
    own->Open(config);
  }
  const AlsoTo also(run.listings, own ? &*own : nullptr);
  if (run.newFiles != nullptr) run.newFiles->AreaBegins(number, a);
  run.listings.AreaBegins(config.dirHeader, scope);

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

  run.listings.AreaEnds(config.dirFooter, scope,
                        {counters.AreaFiles, counters.AreaBytes,
                         static_cast<std::int64_t>(t.missingEntries.size())});
  if (run.newFiles != nullptr) run.newFiles->AreaEnds();
  // It takes its name with the area's catalogue, at the end of the area's
  // pass: a board's areas are too many to keep every one open to the end.
  if (own) {
    run.listings.also = nullptr;
    own->Finish();
  }
  textio::MoveToColumn(column);
  textio::WriteText(textio::kConsole, textio::Blanks(kProgressBlanks));

  textio::ReleaseLocks(locks);
  counters.TotalFiles += counters.AreaFiles;
  counters.TotalBytes += counters.AreaBytes;
}

}  // namespace area
