// qelt: the file-listing generator. The one place a fatal error of the run
// is caught.

#include <chrono>
#include <memory>
#include <new>

#include "account/account.h"
#include "host/host.h"
#include "run/run.h"
#include "textio/textio.h"

int main(int argc, char** argv) {
  host::OpenClosedStandardStreams();
  host::IgnoreWriteSignals();
  const auto start = std::chrono::steady_clock::now();
  // SIGINT, SIGTERM and SIGHUP end the run at its next safe point, through
  // the fatal path that undoes every file half written.
  host::CatchInterrupts();
  // The run's account, once the run knows whether it is a dry run.
  std::unique_ptr<account::Account> account;
  int status = 0;
  try {
    status = run::Main(argc, argv, account);
  } catch (const textio::FatalError& error) {
    textio::ReportFatal(error);
    if (account) account->Failed(error);
  } catch (const std::bad_alloc&) {
    // The store that holds the run's lists and texts is exhausted.
    textio::FatalError error;
    error.number = textio::err::kOutOfMemory;
    error.message = textio::MessageText(error.number);
    error.unit = "QELT0729";
    textio::ReportFatal(error);
    if (account) account->Failed(error);
  }
  int end = textio::Terminate();
  if (end != 0) status = end;

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (account) account->Ended(status, seconds);
  return status;
}
