// The main sequence of a run.

#include "run/run.h"

#include <vector>
#include <string_view>

#include "area/area.h"
#include "account/account.h"
#include "board/board.h"
#include "host/host.h"
#include "listings/listings.h"
#include "run/options.h"

#ifndef QELT_VERSION
#error "QELT_VERSION is set by the build from project(VERSION)"
#endif

namespace run {

float ElapsedSeconds(float start, float now) {
  // The clock starts again at 0 at midnight.
  constexpr float kSecondsPerDay = 86400.0f;
  float elapsed = now - start;
  return elapsed < 0 ? elapsed + kSecondsPerDay : elapsed;
}

namespace {

using board::BannerText;
using textio::kConsole;

void ConsoleLine(std::string_view text) {
  textio::WriteText(kConsole, text);
  textio::EndLine(kConsole);
}

void ShowUsage() {
  ConsoleLine(BannerText);
  ConsoleLine("");
  for (std::string_view line : UsageLines()) ConsoleLine(line);
}

// The files that the run writes: the listings (with the zipped lists and
// every area's own listing), in the order they are opened, and then the
// catalogue of every area whose "/U" or "/W" changes it. `listings`
// receives how many of them are listings.
std::vector<Text> FilesWritten(const board::Config& config, std::size_t& listings) {
  std::vector<Text> names = listings::Listings::FilesWritten(config);
  listings = names.size();
  for (long n = 1; n <= config.areaList.areaCount; ++n) {
    const board::Area& a = config.areaList.areas[static_cast<std::size_t>(n)];
    for (Text& name : area::FilesWritten(config.settings, a)) names.push_back(std::move(name));
  }
  return names;
}

// Locks the files that the run writes (an area that only reads its
// catalogue need not wait for another run). All of them are taken before
// anything changes, unless there are more than the process may hold open:
// then each area takes its catalogue's lock for its own pass. `names` are
// the files written, the first `listings` of them the listings.
void LockFilesWritten(area::Run& run, std::vector<Text> names, std::size_t listings) {
  const board::Settings& settings = run.config.settings;
  if (!textio::RoomForLocks(names.size())) {
    run.lockEachArea = true;
    names.resize(listings);
  }
  textio::LockForWriting(names, settings.lockWait);
}

}  // namespace

int Main(int argc, char** argv, std::unique_ptr<account::Account>& account) {
  const Options options =
      ParseCommandLine(std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!options.error.empty()) {
    host::ErrorLine("qelt: " + options.error);
    host::ErrorLine(UsageLines().front());
    host::ErrorLine("qelt --help lists the options.");
    return 2;
  }
  if (options.help) {
    ShowUsage();
    return 0;
  }
  if (options.version) {
    ConsoleLine(BannerText);
    ConsoleLine("qelt " QELT_VERSION);
    return 0;
  }
  // As make and tar do: the run starts in that directory, and every relative
  // path of the configuration is taken from there.
  for (const std::string& dir : options.directories) {
    if (const host::DosError error = host::ChangeDirectory(dir); error != 0) {
      const Text subject = "-C " + dir;
      const textio::ErrorSubject about(subject);
      textio::Fail(error);
    }
  }
  const bool dry_run = options.dryRun;
  const Text& tail = options.tail;

  // A dry run is this run with the dry run's account: its report goes to
  // standard output. It writes no log, no lock and no listing, and its area
  // passes write no catalogue.
  const area::Mode mode = dry_run ? area::Mode::DryRun : area::Mode::Write;
  account = dry_run ? account::ReportAccount() : account::LogAccount();
  // A dry run's standard output is its report; a quiet run leaves what went
  // wrong to standard error. Either way the transcript goes nowhere.
  if (dry_run || options.quiet) host::ConsoleSilence();
  // The run's start: its clock for the elapsed time, its day for the new
  // files, its moment for the zipped lists.
  const float start = textio::ClockSeconds();
  const host::ClockReading started = host::ReadClock();
  textio::ClearScreen();
  ConsoleLine(BannerText);
  ConsoleLine("");

  const Text file_name = ConfigFileNameOf(tail);
  textio::WriteText(kConsole, "Reading ");
  textio::WriteText(kConsole, file_name);
  textio::EndLine(kConsole);
  const board::Config config = ReadConfiguration(file_name);
  // A failure on the name of the log or a listing is followed by the line
  // that set it.
  std::vector<std::unique_ptr<textio::ErrorNotes>> name_notes;
  for (const board::Config::NamePlace& p : config.namePlaces) {
    name_notes.push_back(
        std::make_unique<textio::ErrorNotes>(std::vector<std::string>{p.line}, p.name));
  }
  // The log's first line is the first thing the run writes.
  listings::Listings::CheckLog(config);
  account->ConfigurationRead(config);
  if (config.settings.ConfigErrorSeen) {
    // Nothing more is written: no listing is opened or emptied, no catalogue
    // touched. The status tells a batch job that the run did not happen.
    textio::Beep();
    return 2;
  }

  // The colours as read stay in the settings; the listings hold them wrapped.
  area::Run run{config, mode, *account, listings::Listings(config.settings), {}};
  run.keepGoing = options.keepGoing;
  listings::NewFiles new_files(config.settings,
                               listings::DayNumber(started.year, started.month, started.day));
  run.newFiles = &new_files;
  run.listings.zipStamp = started.epoch;
  new_files.listings.zipStamp = started.epoch;
  ConsoleLine("");
  if (!run.listings.AnyEnabled() && !new_files.listings.AnyEnabled() &&
      !config.settings.areaAsciiEnabled && !config.settings.areaAnsiEnabled) {
    ConsoleLine("NO OUTPUT DEFINED!  USE AVAIL OR AVAILANSI!");
    // Also where cron looks, with every keyword that names a listing.
    host::ErrorLine("qelt: " + config.ConfigFileName +
                    ": NO OUTPUT DEFINED!  USE AVAIL, AVAILANSI OR AVAILHTML!");
  }

  // Every listing is checked before any is opened, or anything locked.
  run.listings.Check(config, *account);
  // A file the sysop marked read-only stops the run before anything changes,
  // not after the areas before its own have been written.
  std::size_t listings = 0;
  const std::vector<Text> written = FilesWritten(config, listings);
  for (const Text& name : written) textio::CheckNotReadOnly(name);
  if (mode == area::Mode::Write) {
    LockFilesWritten(run, written, listings);
    run.listings.Open(config);
    new_files.listings.Open(config);
  } else {
    // Each listing as its open would find it: the temporary file that
    // replaces it is made in its directory.
    for (std::size_t i = 0; i < listings; ++i) {
      textio::CheckWritable(written[i], textio::OpenMode::Output, textio::Safety::WholeOrNothing);
    }
  }
  const board::AreaList& areas = config.areaList;
  run.listings.Block(config.header, {config, run.counters, 0, nullptr});
  if (config.settings.listAreas) run.listings.AreaIndex(areas);
  for (long n = 1; n <= areas.areaCount; ++n) {
    area::AreaPass(run, n, areas.areas[static_cast<std::size_t>(n)]);
  }
  // Every catalogue has taken its name before the listings take theirs.
  textio::AwaitCommits();
  // Behind the pass, !D shows the number after the last area.
  run.listings.Block(config.footer, {config, run.counters, areas.areaCount + 1, nullptr});
  new_files.Write(config);
  run.listings.Finish(&new_files.listings);

  // The first line end finishes the last area's console line.
  textio::EndLine(kConsole);
  textio::EndLine(kConsole);
  textio::WriteTemplate(kConsole, "Elapsed time: ###.# sec",
                        {ElapsedSeconds(start, textio::ClockSeconds())});
  textio::EndLine(kConsole);
  // Under -k the listings are whole, but an area was not.
  return run.skippedAreas > 0 ? 1 : 0;
}

}  // namespace run
