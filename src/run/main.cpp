// qelt: the file-listing generator. The one place a fatal error of the run
// is caught.

#include <chrono>
#include <cstdio>
#include <new>
#include <string>

#include "board/board.h"
#include "host/host.h"
#include "run/run.h"
#include "runlog/runlog.h"
#include "textio/textio.h"

int main(int argc, char** argv) {
  host::OpenClosedStandardStreams();
  host::IgnoreWriteSignals();
  const auto start = std::chrono::steady_clock::now();
  // SIGINT, SIGTERM and SIGHUP end the run at its next safe point, through
  // the fatal path that undoes every file half written.
  host::CatchInterrupts();
  int status = 0;
  try {
    status = run::Main(argc, argv);
  } catch (const textio::FatalError& error) {
    textio::ReportFatal(error);
    if (board::State().dryRun) textio::WriteReportLine(textio::ErrorLineOf(error));
  } catch (const std::bad_alloc&) {
    // The store that holds the run's lists and texts is exhausted.
    textio::FatalError error;
    error.number = textio::err::kOutOfMemory;
    error.message = textio::MessageText(error.number);
    error.unit = "QELT0729";
    textio::ReportFatal(error);
  }
  int end = textio::Terminate();
  if (end != 0) status = end;

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.1f", seconds);
  runlog::Event("end: " + std::string(elapsed) + " s, exit status " + std::to_string(status));
  runlog::Close();
  if (board::State().dryRun) {
    textio::WriteReportLine("The run would end with exit status " + std::to_string(status) + ".");
  }
  return status;
}
