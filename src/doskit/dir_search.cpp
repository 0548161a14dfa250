// The directory search on the host's view of a directory, and the search
// that qelt's own code uses: what it found, as a value.

#include "doskit/dir_search.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doskit/dos_match.h"
#include "doskit/doskit.h"
#include "doskit/dta_layout.h"
#include "host/host.h"
#include "textio/textio.h"

namespace doskit {
namespace internal {
namespace {

// One name, looked up in the view. A trailing dot stands for no extension, so
// "README." finds README (and, failing that, a host file named so).
const host::DirEntry* LookupName(const host::DirView& view, const std::string& name) {
  const host::DirEntry* entry = nullptr;
  if (name.size() > 1 && name.back() == '.' && name.find('.') == name.size() - 1) {
    entry = host::FindEntry(view, std::string_view(name).substr(0, name.size() - 1));
  }
  return entry != nullptr ? entry : host::FindEntry(view, name);
}

// The figures of a file of a view: 0, or 53 when the file is gone. A file
// the host cannot look at is a fatal error, never a missing file: the entry
// of a catalogue would be dropped for it.
host::DosError StatOrFail(const host::DirView& view, const host::DirEntry& entry,
                          host::FileFacts& facts) {
  const host::DosError error = host::StatFile(view, entry, facts);
  if (error != 0 && error != host::dos::kFileNotFound) textio::Fail(error);
  return error;
}

}  // namespace

int DirSearch::First(std::string_view specification, Match& match) {
  *this = DirSearch();  // a new search abandons the one in progress

  specification = specification.substr(0, specification.find('\0'));
  if (host::HasDrivePrefix(specification)) return kPathNotFound;
  std::size_t name_at = specification.size();  // behind the last separator
  while (name_at > 0 && specification[name_at - 1] != '\\' && specification[name_at - 1] != '/') {
    --name_at;
  }
  const std::string_view dir_part = specification.substr(0, name_at);
  std::string pattern(specification.substr(name_at));
  host::FoldNameInPlace(pattern);

  // The presence test of one name: a name the directory held when it was
  // last read, and whose file is still there, is found without asking
  // whether the directory has changed since.
  host::FileFacts facts;
  if (!HasWildcard(pattern)) {
    if (auto kept = host::KeptDosDirectory(dir_part)) {
      const host::DirEntry* entry = LookupName(*kept, pattern);
      if (entry != nullptr && StatOrFail(*kept, *entry, facts) == 0) {
        match = {std::move(kept), entry, true, facts};
        return kFound;
      }
    }
  }

  // A directory that is there but cannot be read is a fatal error, never an
  // empty directory: every entry of its catalogue would read as missing.
  host::DosDirectory dir = host::ViewDosDirectory(dir_part);
  if (dir.error == host::dos::kPathNotFound) return kPathNotFound;
  if (dir.error != 0) {
    // The directory is at fault, not a file of it: the error names it.
    const std::string directory = dir_part.empty() ? std::string(".") : std::string(dir_part);
    const textio::ErrorSubject about(directory);
    textio::Fail(dir.error);
  }
  if (HasWildcard(pattern)) {
    view_ = std::move(dir.view);
    pattern_ = std::move(pattern);
    active_ = true;
    return Advance(match) ? kFound : kNoFirstMatch;
  }

  const host::DirEntry* entry = LookupName(*dir.view, pattern);
  if (entry == nullptr || StatOrFail(*dir.view, *entry, facts) != 0) return kNoFirstMatch;
  match = {std::move(dir.view), entry, true, facts};
  return kFound;
}

int DirSearch::Next(Match& match) { return active_ && Advance(match) ? kFound : kNoMoreFiles; }

bool DirSearch::Advance(Match& match) {
  const std::vector<host::DirEntry>& entries = view_->entries;
  while (next_ < entries.size()) {
    const host::DirEntry& entry = entries[next_++];
    if (MatchesDosPattern(pattern_, entry.name, host::BoardCharset())) {
      match = {view_, &entry, false, {}};
      return true;
    }
  }
  *this = DirSearch();
  return false;
}

host::FileFacts FactsOf(const Match& match) {
  if (match.hasFacts) return match.facts;
  host::FileFacts facts;  // size 0, a time before 1980: the earliest the words hold
  StatOrFail(*match.view, *match.entry, facts);
  return facts;
}

}  // namespace internal

DirectorySnapshot::DirectorySnapshot() { host::OpenDirectorySnapshot(); }
DirectorySnapshot::~DirectorySnapshot() { host::CloseDirectorySnapshot(); }

std::optional<FoundFile> FindFile(std::string_view specification) {
  internal::DirSearch search;
  internal::Match match;
  if (search.First(specification, match) != internal::kFound) return std::nullopt;
  const host::FileFacts facts = internal::FactsOf(match);
  const dta::Date date = dta::DecodeDate(dta::WordsOfTime(facts.modified).date);
  return FoundFile{match.entry->name, facts.size, date.year, date.month, date.day,
                   match.entry->host_name};
}

FoundEntries FindEntries(std::string_view specification) {
  FoundEntries found;
  internal::DirSearch search;
  internal::Match match;
  for (int status = search.First(specification, match); status == internal::kFound;
       status = search.Next(match)) {
    textio::StopIfInterrupted();  // a directory of many names is read without a channel
    if (!found.view) found.view = match.view;
    found.entries.push_back(match.entry);
  }
  return found;
}

void FindNames(std::string_view specification, std::vector<textio::Text>& names) {
  for (const host::DirEntry* entry : FindEntries(specification).entries) {
    names.push_back(entry->name);
  }
}

dta::DateTimeWords dta::WordsOfTime(std::time_t modified) {
  constexpr DateTimeWords kEarliest = {EncodeDate(1980, 1, 1), EncodeTime(0, 0, 0)};
  constexpr DateTimeWords kLatest = {EncodeDate(2107, 12, 31), EncodeTime(23, 59, 58)};
  host::ClockReading local;
  if (!host::LocalTime(modified, local)) return modified < 0 ? kEarliest : kLatest;
  if (local.year < 1980) return kEarliest;
  if (local.year > 2107) return kLatest;
  return {EncodeDate(local.year, local.month, local.day),
          EncodeTime(local.hour, local.minute, local.second)};
}

}  // namespace doskit
