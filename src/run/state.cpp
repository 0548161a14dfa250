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

}  // namespace run
