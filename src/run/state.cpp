// The state of the run, and the banner.

#include "run/run.h"

namespace run {

const std::string_view BannerText =
    "QELT 90.07.29  File area listings for bulletin boards; free to copy and share.";

namespace {
RunState the_state;
}  // namespace

RunState& State() { return the_state; }

void ResetState() { the_state = RunState{}; }

float ElapsedSeconds(float start, float now) {
  // The clock starts again at 0 at midnight.
  constexpr float kSecondsPerDay = 86400.0f;
  float elapsed = now - start;
  return elapsed < 0 ? elapsed + kSecondsPerDay : elapsed;
}

}  // namespace run
