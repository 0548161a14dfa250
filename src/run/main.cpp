// qelt: the file-listing generator. The one place a fatal error of the run
// is caught.

#include <new>

#include "host/host.h"
#include "run/run.h"
#include "textio/textio.h"

int main(int argc, char** argv) {
  host::IgnoreWriteSignals();
  int status = 0;
  try {
    status = run::Main(argc, argv);
  } catch (const textio::FatalError& error) {
    textio::ReportFatal(error);
  } catch (const std::bad_alloc&) {
    // The store that holds the run's lists and texts is exhausted.
    textio::FatalError error;
    error.number = textio::err::kOutOfMemory;
    error.message = textio::MessageText(error.number);
    error.unit = "QELT0729";
    textio::ReportFatal(error);
  }
  int end = textio::Terminate();
  return end != 0 ? end : status;
}
