#pragma once
// Private to textio: the run's error state, which ReportFatal sets and
// Terminate reads.

namespace textio::internal {

// True once a fatal error has been reported in this run.
bool ErrorRecorded();

// Back to "no fatal error yet": for tests that play several runs in one
// process.
void ClearErrorState();

}  // namespace textio::internal
