// The directory search on the host's view of a directory, and the decoders of
// the find data it leaves in the transfer area.

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "doskit/dos_match.h"
#include "doskit/doskit.h"
#include "doskit/dta_layout.h"
#include "host/host.h"
#include "textio/textio.h"

namespace doskit {
namespace {

constexpr int kFound = 0;
constexpr int kNoFirstMatch = 2;
constexpr int kPathNotFound = 3;
constexpr int kNoMoreFiles = 18;

struct Registry {
  DtaBuffer* current = nullptr;
  std::vector<const DtaBuffer*> known;  // in the order of first registration
};

Registry& Areas() {
  static Registry registry;
  return registry;
}

DtaBuffer& DefaultArea() {
  static DtaBuffer area = [] {
    DtaBuffer b;
    b.fill(' ');
    return b;
  }();
  return area;
}

DtaBuffer& CurrentArea() {
  Registry& r = Areas();
  return r.current != nullptr ? *r.current : DefaultArea();
}

// The search in progress: a wildcard search goes through its view in order.
struct Search {
  std::shared_ptr<const host::DirView> view;
  std::string pattern;  // upper-cased
  std::size_t next = 0;
  bool active = false;
};

Search& Current() {
  static Search search;
  return search;
}

// What the find data of the latest entry found cannot hold. An enumeration
// leaves the file's size and time to be taken when they are first decoded
// (right after the search, in every caller): most enumerations want the
// names only, and a stat of every match would double the cost of the search.
struct LatestEntry {
  std::uint64_t number = 0;  // 0: none yet
  std::string name;
  std::int64_t size = 0;
  // While `pending`, the file's figures are still to be taken from `file`.
  bool pending = false;
  std::shared_ptr<const host::DirView> view;
  const host::DirEntry* file = nullptr;
  DtaBuffer* area = nullptr;  // the transfer area the entry was put into
};

LatestEntry& Latest() {
  static LatestEntry latest;
  return latest;
}

// The size and time words of the find data.
void PutFacts(DtaBuffer& b, const host::FileFacts& facts) {
  const dta::DateTimeWords words = dta::WordsOfTime(facts.modified);
  dta::PutWord(b, dta::kTime, words.time);
  dta::PutWord(b, dta::kDate, words.date);
  // A size beyond 32 bits reads as the largest the field holds.
  const std::uint64_t size = facts.size < 0 ? 0 : static_cast<std::uint64_t>(facts.size);
  dta::PutLong(b, dta::kFileSize,
               static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu)));
}

// Puts the entry into the transfer area b: its figures at once when `facts`
// are given, else when they are first decoded.
void Fill(DtaBuffer& b, const host::DirEntry& entry, const host::FileFacts* facts,
          const std::shared_ptr<const host::DirView>& view) {
  LatestEntry& latest = Latest();
  latest.number += 1;
  latest.name = entry.name;
  latest.pending = facts == nullptr;
  latest.view = latest.pending ? view : nullptr;
  latest.file = latest.pending ? &entry : nullptr;
  latest.area = &b;

  std::fill(b.begin() + dta::kState, b.begin() + dta::kState + dta::kStateSize, 0);
  std::copy(std::begin(dta::kMarker), std::end(dta::kMarker), b.begin() + dta::kMarkerAt);
  for (std::size_t i = 0; i < 8; ++i) {
    b[dta::kGenerationAt + i] = static_cast<std::uint8_t>(latest.number >> (8 * i));
  }
  b[dta::kAttribute] = dta::kArchive;
  if (facts != nullptr) {
    latest.size = facts->size;
    PutFacts(b, *facts);
  } else {
    latest.size = 0;
    std::fill(b.begin() + dta::kTime, b.begin() + dta::kName, 0);
  }
  const std::size_t length = std::min(entry.name.size(), dta::kNameSize - 1);
  std::fill(b.begin() + dta::kName, b.begin() + dta::kEnd, 0);
  std::copy(entry.name.begin(), entry.name.begin() + static_cast<std::ptrdiff_t>(length),
            b.begin() + dta::kName);
}

// True when the buffer holds the latest entry found.
bool HoldsLatest(const DtaBuffer& b) {
  const LatestEntry& latest = Latest();
  if (latest.number == 0) return false;
  if (!std::equal(std::begin(dta::kMarker), std::end(dta::kMarker), b.begin() + dta::kMarkerAt)) {
    return false;
  }
  std::uint64_t number = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    number |= static_cast<std::uint64_t>(b[dta::kGenerationAt + i]) << (8 * i);
  }
  return number == latest.number;
}

// Takes the figures of the latest entry found when an enumeration left them
// to be taken, into its transfer area. A file gone since the directory was
// read keeps size 0 and the earliest time.
void Settle() {
  LatestEntry& latest = Latest();
  if (!latest.pending) return;
  host::FileFacts facts;  // size 0, a time before 1980: the earliest the words hold
  host::StatFile(*latest.view, *latest.file, facts);
  latest.size = facts.size;
  PutFacts(*latest.area, facts);
  latest.pending = false;
  latest.view = nullptr;
  latest.file = nullptr;
}

// The buffer to decode the time and date of: the latest entry's transfer area,
// settled, when the buffer holds that entry; else the buffer as it stands.
const DtaBuffer& Decodable(const DtaBuffer& buffer) {
  if (!HoldsLatest(buffer)) return buffer;
  Settle();
  return *Latest().area;
}

const host::DirEntry* Lookup(const host::DirView& view, std::string_view name) {
  auto it = std::lower_bound(
      view.entries.begin(), view.entries.end(), name,
      [](const host::DirEntry& e, std::string_view key) { return std::string_view(e.name) < key; });
  if (it == view.entries.end() || it->name != name) return nullptr;
  return &*it;
}

// One name, looked up in the view. A trailing dot stands for no extension, so
// "README." finds README (and, failing that, a host file named so).
const host::DirEntry* LookupName(const host::DirView& view, const std::string& name) {
  const host::DirEntry* entry = nullptr;
  if (name.size() > 1 && name.back() == '.' && name.find('.') == name.size() - 1) {
    entry = Lookup(view, std::string_view(name).substr(0, name.size() - 1));
  }
  return entry != nullptr ? entry : Lookup(view, name);
}

// The next match of the search in progress, into the current area.
bool Advance(Search& s) {
  const std::vector<host::DirEntry>& entries = s.view->entries;
  while (s.next < entries.size()) {
    const host::DirEntry& entry = entries[s.next++];
    if (MatchesDosPattern(s.pattern, entry.name)) {
      Fill(CurrentArea(), entry, nullptr, s.view);
      return true;
    }
  }
  s = Search();
  return false;
}

}  // namespace

DirectorySnapshot::DirectorySnapshot() { host::OpenDirectorySnapshot(); }
DirectorySnapshot::~DirectorySnapshot() { host::CloseDirectorySnapshot(); }

void SetDta(DtaBuffer& buffer) {
  Registry& r = Areas();
  r.current = &buffer;
  if (std::find(r.known.begin(), r.known.end(), &buffer) == r.known.end()) {
    r.known.push_back(&buffer);
  }
}

void FindFirst(int& status, std::string_view specification, int /*mask*/) {
  Search& s = Current();
  s = Search();  // a new search abandons the one in progress

  specification = specification.substr(0, specification.find('\0'));
  if (host::HasDrivePrefix(specification)) {
    status = kPathNotFound;
    return;
  }
  std::size_t name_at = specification.size();  // behind the last separator
  while (name_at > 0 && specification[name_at - 1] != '\\' && specification[name_at - 1] != '/') {
    --name_at;
  }
  const std::string_view dir_part = specification.substr(0, name_at);
  std::string pattern = textio::Capitals(specification.substr(name_at));

  // The presence test of one name: a name the directory held when it was
  // last read, and whose file is still there, is found without asking
  // whether the directory has changed since.
  host::FileFacts facts;
  if (!HasWildcard(pattern)) {
    if (auto kept = host::KeptDosDirectory(dir_part)) {
      const host::DirEntry* entry = LookupName(*kept, pattern);
      if (entry != nullptr && host::StatFile(*kept, *entry, facts)) {
        Fill(CurrentArea(), *entry, &facts, kept);
        status = kFound;
        return;
      }
    }
  }

  host::DosDirectory dir = host::ViewDosDirectory(dir_part);
  if (dir.error != 0) {
    status = kPathNotFound;
    return;
  }
  if (HasWildcard(pattern)) {
    s.view = std::move(dir.view);
    s.pattern = std::move(pattern);
    s.active = true;
    status = Advance(s) ? kFound : kNoFirstMatch;
    return;
  }

  const host::DirEntry* entry = LookupName(*dir.view, pattern);
  if (entry == nullptr || !host::StatFile(*dir.view, *entry, facts)) {
    status = kNoFirstMatch;
    return;
  }
  Fill(CurrentArea(), *entry, &facts, dir.view);
  status = kFound;
}

void FindNext(int& status) {
  Search& s = Current();
  status = s.active && Advance(s) ? kFound : kNoMoreFiles;
}

void DtaName(const DtaBuffer& buffer, textio::Text& name) {
  const auto from = buffer.begin() + dta::kName;
  const auto nul = std::find(from, buffer.end(), 0);
  // No NUL: the name's length would come out negative.
  if (nul == buffer.end()) textio::Fail(textio::err::kIllegalFunctionCall);
  name.assign(from, nul);
  const LatestEntry& latest = Latest();
  if (HoldsLatest(buffer) && latest.name.compare(0, name.size(), name) == 0) name = latest.name;
}

void DtaSize(const DtaBuffer& buffer, std::int64_t& size) {
  if (HoldsLatest(buffer)) {
    Settle();
    size = Latest().size;
    return;
  }
  size = static_cast<std::int32_t>(dta::Long(buffer, dta::kFileSize));
}

void DtaDate(const DtaBuffer& buffer, int& year, int& month, int& day) {
  const dta::Date d = dta::DecodeDate(dta::Word(Decodable(buffer), dta::kDate));
  year = d.year;
  month = d.month;
  day = d.day;
}

void DtaTime(const DtaBuffer& buffer, int& hour, int& minute, int& two_seconds) {
  const dta::Time t = dta::DecodeTime(dta::Word(Decodable(buffer), dta::kTime));
  hour = t.hour;
  minute = t.minute;
  two_seconds = t.two_seconds;
}

void GetDta(int& segment, int& offset) {
  const Registry& r = Areas();
  if (r.current == nullptr) {
    segment = 0;
    offset = 0x80;
    return;
  }
  auto at = std::find(r.known.begin(), r.known.end(), r.current);
  segment = static_cast<int>(at - r.known.begin()) + 1;
  offset = 0;
}

dta::DateTimeWords dta::WordsOfTime(std::time_t modified) {
  constexpr DateTimeWords kEarliest = {EncodeDate(1980, 1, 1), EncodeTime(0, 0, 0)};
  constexpr DateTimeWords kLatest = {EncodeDate(2107, 12, 31), EncodeTime(23, 59, 58)};
  std::tm tm{};
  if (::localtime_r(&modified, &tm) == nullptr) return modified < 0 ? kEarliest : kLatest;
  const long year = static_cast<long>(tm.tm_year) + 1900;
  if (year < 1980) return kEarliest;
  if (year > 2107) return kLatest;
  // A leap second counts as the last two-second step of its minute.
  return {EncodeDate(static_cast<int>(year), tm.tm_mon + 1, tm.tm_mday),
          EncodeTime(tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59))};
}

}  // namespace doskit
