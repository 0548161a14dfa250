#pragma once
// Test support: a disk that is full for every file the test process writes
// beyond a given size. Writes past it are refused with EFBIG, which the host
// takes as a full disk (61) once the write signals are ignored, the way a
// device that is always full would refuse them; only regular files can be
// listings and catalogues.

#include <sys/resource.h>

#include "host/host.h"

namespace host::fixtures {

class DiskFullBeyond {
 public:
  explicit DiskFullBeyond(rlim_t bytes) {
    IgnoreWriteSignals();  // as main does: the refusal is a number, not a signal
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~DiskFullBeyond() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  DiskFullBeyond(const DiskFullBeyond&) = delete;
  DiskFullBeyond& operator=(const DiskFullBeyond&) = delete;

 private:
  rlimit saved_{};
};

}  // namespace host::fixtures
