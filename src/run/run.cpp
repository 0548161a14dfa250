// The main sequence of a run.

#include "run/run.h"

#include <string_view>

#include "area/area.h"
#include "board/board.h"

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
  ConsoleLine("Usage: qelt [configuration file]");
  ConsoleLine("Writes the file listings of a board's file areas as the configuration file");
  ConsoleLine("(QELT.CFG when none is named) describes them.");
  ConsoleLine("  qelt --help      this text (also -h and /?)");
  ConsoleLine("  qelt --version   the banner and the version");
  ConsoleLine("Exit status: 0 done, 1 fatal error, 2 unknown configuration keywords.");
}

}  // namespace

int Main(int argc, char** argv) {
  Text tail = CommandTail(argc, argv);
  if (tail == "--help" || tail == "-h" || tail == "/?") {
    ShowUsage();
    return 0;
  }
  if (tail == "--version") {
    ConsoleLine(BannerText);
    ConsoleLine("qelt " QELT_VERSION);
    return 0;
  }

  board::ResetState();
  RunState& s = board::State();
  s.StartTime = textio::ClockSeconds();
  textio::ClearScreen();
  ConsoleLine(BannerText);
  ConsoleLine("");

  s.ConfigFileName = ConfigFileNameOf(tail);
  textio::WriteText(kConsole, "Reading ");
  textio::WriteText(kConsole, s.ConfigFileName);
  textio::EndLine(kConsole);
  ReadConfiguration(s.ConfigFileName);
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
