// The fatal error report and the end of every run.

#include <chrono>
#include <thread>

#include "host/host.h"
#include "runlog/runlog.h"
#include "textio/error_state.h"
#include "textio/textio.h"

namespace textio {
namespace {

// State: the run's error state, set by every fatal error that is reported; it
// decides the key prompt and the exit status.
bool error_seen = false;
// State: the interrupt that ended the run, 0 when none did.
int interrupt_seen = 0;

// Long enough that a key still held from before the report is not taken as
// the answer to the prompt.
constexpr std::chrono::milliseconds kPauseBeforeKey{500};

}  // namespace

bool internal::ErrorRecorded() { return error_seen; }
void internal::ClearErrorState() {
  error_seen = false;
  interrupt_seen = 0;
}

void ReportFatal(const FatalError& error) {
  // The one line for whoever reads standard error or the log: what failed.
  const std::string line = ErrorLineOf(error);
  host::ErrorLine(line);
  const std::string what = line.substr(line.find(' ') + 1);
  runlog::Event(error.signal != 0 ? what : "fatal error: " + what);
  for (const std::string& note : error.notes) {
    host::ErrorLine(note);
    runlog::Event(note);
  }
  if (error.signal != 0) {
    // The sysop stopped the run: nothing to report on the console, no key
    // to wait for.
    if (interrupt_seen == 0) interrupt_seen = error.signal;
    return;
  }
  // A line end first: an empty line when the cursor stands at the start of a
  // row, so the report always stands on a line of its own.
  host::ConsoleLineEnd();
  host::ConsoleWrite(ReportLine(error));
  host::ConsoleLineEnd();
  error_seen = true;
}

int Terminate() {
  try {
    CloseAll();  // reports its own failures and still closes the other channels
  } catch (const FatalError& error) {
    // The run is ending either way: the report must still appear, unless an
    // earlier failure was reported already.
    if (!error_seen) ReportFatal(error);
  }
  if (error_seen && interrupt_seen == 0 && host::ConsoleIsInteractive()) {
    host::ConsoleLineEnd();
    host::ConsoleWrite("Hit any key to return to system");
    std::this_thread::sleep_for(kPauseBeforeKey);
    host::ConsoleWaitForKey();
    host::ConsoleLineEnd();
  }
  host::ConsoleFinish();
  if (interrupt_seen != 0) return 128 + interrupt_seen;
  return error_seen ? 1 : 0;
}

}  // namespace textio
