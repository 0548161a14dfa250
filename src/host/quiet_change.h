#pragma once
// The changes the run itself makes in a directory that leave its DOS view as
// it was, and the directory part of the paths they are made at. Private to
// host.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace host::internal {

// The directory part of a host path: "" for a bare name, else up to and
// including the last '/'.
std::string DirectoryOf(const std::string& path);

// Made around a change of the directory of `path` that leaves the names of
// the directory's view as they were: a hidden file (a lock file, a temporary
// file) made or removed, a file replaced by a file of the same name. The
// directory's time stamp then moves to "now"; a view kept of it stays current,
// and a view read soon after is trusted as soon as it would have been before
// the change, instead of being read again at each use until the change is
// old enough that no later change can carry its time stamp. A change that
// another process makes between the two looks of the directory (before and
// after the run's own) is taken for the run's; it is seen by the next run.
class QuietChange {
 public:
  explicit QuietChange(const std::string& path);
  ~QuietChange();
  QuietChange(const QuietChange&) = delete;
  QuietChange& operator=(const QuietChange&) = delete;

 private:
  std::string dir_;
  bool known_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::int64_t modified_ = 0;
  bool coarse_ = false;
  std::int64_t taken_ = 0;
};

}  // namespace host::internal
