// The DOS face of the directory search: SetDta, FindFirst and FindNext fill
// the registered transfer area with the find data of what the search found,
// and the decoders read them back.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "doskit/dir_search.h"
#include "doskit/doskit.h"
#include "doskit/dta_layout.h"
#include "host/host.h"
#include "textio/textio.h"

namespace doskit {
namespace {

using internal::kFound;

struct Registry {
  DtaBuffer* current = nullptr;
  std::vector<const DtaBuffer*> known;  // in the order of first registration
};

Registry& Areas() {
  static Registry registry;  // State: the transfer areas registered
  return registry;
}

DtaBuffer& DefaultArea() {
  static DtaBuffer area = [] {  // State: the transfer area before any SetDta
    DtaBuffer b;
    b.fill(' ');
    return b;
  }();
  return area;
}

DtaBuffer& CurrentDta() {
  Registry& r = Areas();
  return r.current != nullptr ? *r.current : DefaultArea();
}

// The search in progress, which FindNext continues.
internal::DirSearch& Current() {
  static internal::DirSearch search;  // State: the search in progress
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
  static LatestEntry latest;  // State: the latest entry found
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

// Puts the match into the transfer area b: its figures at once when the
// search took them, else when they are first decoded.
void Fill(DtaBuffer& b, const internal::Match& match) {
  const host::DirEntry& entry = *match.entry;
  LatestEntry& latest = Latest();
  latest.number += 1;
  latest.name = entry.name;
  latest.pending = !match.hasFacts;
  latest.view = latest.pending ? match.view : nullptr;
  latest.file = latest.pending ? &entry : nullptr;
  latest.area = &b;

  std::fill(b.begin() + dta::kState, b.begin() + dta::kState + dta::kStateSize, 0);
  std::copy(std::begin(dta::kMarker), std::end(dta::kMarker), b.begin() + dta::kMarkerAt);
  for (std::size_t i = 0; i < 8; ++i) {
    b[dta::kGenerationAt + i] = static_cast<std::uint8_t>(latest.number >> (8 * i));
  }
  b[dta::kAttribute] = dta::kArchive;
  if (match.hasFacts) {
    latest.size = match.facts.size;
    PutFacts(b, match.facts);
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
  const host::FileFacts facts = internal::FactsOf({latest.view, latest.file, false, {}});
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

}  // namespace

void SetDta(DtaBuffer& buffer) {
  Registry& r = Areas();
  r.current = &buffer;
  if (std::find(r.known.begin(), r.known.end(), &buffer) == r.known.end()) {
    r.known.push_back(&buffer);
  }
}

void FindFirst(int& status, std::string_view specification, int /*mask*/) {
  internal::Match match;
  status = Current().First(specification, match);
  if (status == kFound) Fill(CurrentDta(), match);
}

void FindNext(int& status) {
  internal::Match match;
  status = Current().Next(match);
  if (status == kFound) Fill(CurrentDta(), match);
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

}  // namespace doskit
