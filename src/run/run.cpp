// The main sequence of a run.

#include "run/run.h"

#include <iterator>
#include <string_view>

#include "area/area.h"
#include "board/board.h"
#include "host/host.h"
#include "run/options.h"
#include "runlog/runlog.h"

#ifndef QELT_VERSION
#error "QELT_VERSION is set by the build from project(VERSION)"
#endif

namespace run {

const std::string_view BannerText =
    "QELT 90.07.29  File area listings for bulletin boards; free to copy and share.";

float ElapsedSeconds(float start, float now) {
  // The clock starts again at 0 at midnight.
  constexpr float kSecondsPerDay = 86400.0f;
  float elapsed = now - start;
  return elapsed < 0 ? elapsed + kSecondsPerDay : elapsed;
}

namespace {

using board::PrintTemplateBlock;
using board::RunState;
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

// Locks the files that the run writes: both listings, and the catalogue of
// every area whose "/U" or "/W" changes it (an area that only reads its
// catalogue need not wait for another run). All of them are taken before
// anything changes, unless there are more than the process may hold open:
// then each area takes its catalogue's lock for its own pass.
void LockFilesWritten(RunState& s) {
  std::vector<Text> names;
  if (s.settings.asciiEnabled) names.push_back(s.settings.asciiFileName);
  if (s.settings.ansiEnabled) names.push_back(s.settings.ansiFileName);
  if (s.settings.htmlEnabled) names.push_back(s.settings.htmlFileName);
  const std::size_t listings = names.size();
  for (long n = 1; n <= s.areaList.areaCount; ++n) {
    const board::Area& a = s.areaList.areas[static_cast<std::size_t>(n)];
    if (area::WritesCatalogue(a)) names.push_back(area::CatalogueName(a));
  }
  if (!textio::RoomForLocks(names.size())) {
    s.lockEachArea = true;
    names.resize(listings);
  }
  textio::LockForWriting(names, s.settings.lockWait);
}

// A dry run's report opens with what the configuration reader noticed.
void ReportConfiguration(const RunState& s) {
  textio::WriteReportLine("Dry run of " + s.ConfigFileName + ": nothing is written.");
  for (const Text& line : s.unknownKeywords) textio::WriteReportLine(line);
  for (const Text& line : s.configWarnings) textio::WriteReportLine(line + " (warning)");
  if (s.settings.ConfigErrorSeen) {
    textio::WriteReportLine("The run would stop here on its unknown keywords.");
  }
}

}  // namespace

int Main(int argc, char** argv) {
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

  board::ResetState();
  RunState& s = board::State();
  s.dryRun = dry_run;
  // A dry run's standard output is its report; a quiet run leaves what went
  // wrong to standard error. Either way the transcript goes nowhere.
  if (dry_run || options.quiet) host::ConsoleSilence();
  s.StartTime = textio::ClockSeconds();
  textio::ClearScreen();
  ConsoleLine(BannerText);
  ConsoleLine("");

  s.ConfigFileName = ConfigFileNameOf(tail);
  textio::WriteText(kConsole, "Reading ");
  textio::WriteText(kConsole, s.ConfigFileName);
  textio::EndLine(kConsole);
  ReadConfiguration(s.ConfigFileName);
  if (dry_run) {
    ReportConfiguration(s);
  } else if (!s.settings.logFileName.empty()) {
    runlog::Open(s.settings.logFileName);
    runlog::Event("start: configuration " + s.ConfigFileName);
    for (const Text& line : s.unknownKeywords) runlog::Event(line);
  }
  if (s.settings.ConfigErrorSeen) {
    // Nothing more is written: no listing is opened or emptied, no catalogue
    // touched. The status tells a batch job that the run did not happen.
    textio::Beep();
    return 2;
  }

  // The colours as read stay in the settings; the listings hold them wrapped.
  s.listings.Configure(s.settings);
  ConsoleLine("");
  if (!s.listings.AnyEnabled()) {
    ConsoleLine("NO OUTPUT DEFINED!  USE AVAIL OR AVAILANSI!");
  }

  if (dry_run) {
    // The listings in the order the run opens them, each checked as the run
    // checks it before opening any.
    struct Named {
      bool enabled;
      const Text& name;
      const char* kind;
    };
    const Named listings[] = {{s.listings.ascii.enabled, s.settings.asciiFileName, "ASCII"},
                              {s.listings.ansi.enabled, s.settings.ansiFileName, "ANSI"},
                              {s.listings.web.enabled, s.settings.htmlFileName, "web"}};
    for (std::size_t i = 0; i < std::size(listings); ++i) {
      if (!listings[i].enabled) continue;
      textio::WriteReportLine(Text("The ") + listings[i].kind + " listing " + listings[i].name +
                              " would be written.");
      // As the run would: one file with the configuration, a catalogue or an
      // earlier listing, by any name.
      if (const int error = ListingConflictAt(i); error != 0) {
        const textio::ErrorSubject about(listings[i].name);
        textio::Fail(error);
      }
    }
    // Every write meant for a listing is skipped.
    s.listings.ascii.enabled = false;
    s.listings.ansi.enabled = false;
    s.listings.web.enabled = false;
  } else {
    LockFilesWritten(s);
  }
  OpenListings();
  PrintTemplateBlock(s.header);
  if (s.settings.listAreas) WriteAreaIndex();
  for (long n = 1; n <= s.areaList.areaCount; ++n) {
    s.CurrentArea = n;
    area::AreaPass(s.areaList.areas[static_cast<std::size_t>(n)]);
  }
  s.CurrentArea = s.areaList.areaCount + 1;
  PrintTemplateBlock(s.footer);
  FinishListings();

  // The first line end finishes the last area's console line.
  textio::EndLine(kConsole);
  textio::EndLine(kConsole);
  textio::WriteTemplate(kConsole, "Elapsed time: ###.# sec",
                        {ElapsedSeconds(s.StartTime, textio::ClockSeconds())});
  textio::EndLine(kConsole);
  return 0;
}

}  // namespace run
