#pragma once
// The directory search itself, under both of its faces: FindFile and
// FindNames, and the FindFirst/FindNext adapter over a transfer area.
// Private to doskit.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "host/host.h"

namespace doskit::internal {

// The status values of a search.
inline constexpr int kFound = 0;
inline constexpr int kNoFirstMatch = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kNoMoreFiles = 18;

// A file the search found: its entry in the directory's view, and its
// figures when the search already took them (a name without wildcards is
// looked up and its file asked for its figures; a wildcard search leaves
// them to be taken by whoever wants them).
struct Match {
  std::shared_ptr<const host::DirView> view;
  const host::DirEntry* entry = nullptr;
  bool hasFacts = false;
  host::FileFacts facts;
};

// One search: First starts it (a new First abandons the one in progress),
// Next continues it.
class DirSearch {
 public:
  // kFound with the first match, else kNoFirstMatch or kPathNotFound. A
  // directory that is there but cannot be read, or a file of it that cannot
  // be looked at, ends the run with the host's number (75, 57).
  int First(std::string_view specification, Match& match);
  // kFound with the next match, else kNoMoreFiles (and every Next after it).
  int Next(Match& match);

 private:
  bool Advance(Match& match);

  std::shared_ptr<const host::DirView> view_;
  std::string pattern_;  // upper-cased
  std::size_t next_ = 0;
  bool active_ = false;
};

// The figures of a match: those the search took, else the file's figures now.
// A file gone since the directory was read has size 0 and the earliest time;
// one the host cannot look at ends the run (75, 57), as in First.
host::FileFacts FactsOf(const Match& match);

}  // namespace doskit::internal
