// The fatal error report and the end of every run.

#include <chrono>
#include <thread>

#include "host/host.h"
#include "textio/error_state.h"
#include "textio/textio.h"

namespace textio {
namespace {

// State: the run's error state, set by every fatal error that is reported; it
// decides the key prompt and the exit status.
bool error_seen = false;

// Long enough that a key still held from before the report is not taken as
// the answer to the prompt.
constexpr std::chrono::milliseconds kPauseBeforeKey{500};

}  // namespace

bool internal::ErrorRecorded() { return error_seen; }
void internal::ClearErrorState() { error_seen = false; }

void ReportFatal(const FatalError& error) {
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
    ReportFatal(error);  // the run is ending either way: the report must still appear
  }
  if (error_seen && host::ConsoleIsInteractive()) {
    host::ConsoleLineEnd();
    host::ConsoleWrite("Hit any key to return to system");
    std::this_thread::sleep_for(kPauseBeforeKey);
    host::ConsoleWaitForKey();
    host::ConsoleLineEnd();
  }
  host::ConsoleFinish();
  return error_seen ? 1 : 0;
}

}  // namespace textio
