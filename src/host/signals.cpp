// Interrupts: SIGINT, SIGTERM and SIGHUP are noted when they arrive and acted
// on by the run at its next safe point, which ends it through the fatal path
// (every whole-or-nothing file undone), not in the middle of a write.

#include <csignal>
#include <cstring>

#include "host/host.h"

namespace host {
namespace {

// State: the first interrupt of the run; 0 until one arrives. Written only
// by the handler, read by the run.
volatile std::sig_atomic_t caught_signal = 0;

extern "C" void NoteInterrupt(int signal_number) {
  if (caught_signal == 0) caught_signal = signal_number;
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  // A call that waits (a read of a pipe, an open of one) is cut short, so
  // that the run can act on the interrupt; the host layer carries on with
  // every other call that an interrupt cuts, and the run stops at its next
  // check, never inside a half-done write.
  action.sa_flags = 0;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    sigaddset(&action.sa_mask, signal_number);
  }
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal that the starter ignores stays ignored: nohup's SIGHUP, the
    // SIGINT of a job a shell started in the background.
    struct sigaction before;
    if (::sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
}

int InterruptSignal() { return caught_signal; }

void ForgetInterrupt() { caught_signal = 0; }

std::string SignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal_number);
  }
}

}  // namespace host
