#pragma once
// The layout of the 128-byte transfer area of a directory search, and the
// words of its find data. Private to doskit.
//
//   0..20   search state: a marker and the number of the entry found, so that
//           a decoder can tell that the buffer holds the latest entry found
//   21      attribute byte
//   22..23  time word: bits 15-11 hour, 10-5 minute, 4-0 seconds / 2
//   24..25  date word: bits 15-9 year - 1980, 8-5 month, 4-0 day
//   26..29  size, 32-bit little-endian
//   30..42  name, up to 12 characters and a NUL (zero-filled behind it)

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "doskit/doskit.h"

namespace doskit::dta {

inline constexpr std::size_t kSize = 128;
inline constexpr std::size_t kState = 0;
inline constexpr std::size_t kStateSize = 21;
inline constexpr std::size_t kAttribute = 21;
inline constexpr std::size_t kTime = 22;
inline constexpr std::size_t kDate = 24;
inline constexpr std::size_t kFileSize = 26;
inline constexpr std::size_t kName = 30;
inline constexpr std::size_t kNameSize = 13;  // 12 characters and the NUL
inline constexpr std::size_t kEnd = 43;       // end of the find data

// The search state: a four-byte marker, then the 64-bit number of the entry.
inline constexpr std::uint8_t kMarker[4] = {'Q', 'f', 'N', 0x1A};
inline constexpr std::size_t kMarkerAt = kState;
inline constexpr std::size_t kGenerationAt = kState + 4;

inline constexpr std::uint8_t kArchive = 0x20;

static_assert(kSize == kDtaSize);
static_assert(kState + kStateSize == kAttribute);
static_assert(kAttribute + 1 == kTime && kTime + 2 == kDate && kDate + 2 == kFileSize);
static_assert(kFileSize + 4 == kName && kName + kNameSize == kEnd);
static_assert(kEnd <= kSize);
static_assert(kGenerationAt + 8 <= kState + kStateSize);

constexpr std::uint16_t Word(const DtaBuffer& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

constexpr std::uint32_t Long(const DtaBuffer& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

constexpr void PutWord(DtaBuffer& b, std::size_t at, std::uint16_t w) {
  b[at] = static_cast<std::uint8_t>(w & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(w >> 8);
}

constexpr void PutLong(DtaBuffer& b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Date {
  int year, month, day;
};
struct Time {
  int hour, minute, two_seconds;
};

constexpr Date DecodeDate(std::uint16_t w) { return {(w >> 9) + 1980, (w >> 5) & 15, w & 31}; }
constexpr Time DecodeTime(std::uint16_t w) { return {w >> 11, (w >> 5) & 63, w & 31}; }

// Fields are taken as they are: the caller keeps them in range.
constexpr std::uint16_t EncodeDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr std::uint16_t EncodeTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

static_assert(DecodeDate(0x0000).year == 1980 && DecodeDate(0x0000).month == 0);
static_assert(DecodeDate(0x8021).year == 2044 && DecodeDate(0x8021).day == 1);
static_assert(DecodeTime(0x8BDD).hour == 17 && DecodeTime(0x8BDD).two_seconds == 29);
static_assert(EncodeTime(17, 30, 59) == 0x8BDD && EncodeDate(2044, 1, 1) == 0x8021);

// The date and time words of a host modification time, in local time; before
// 1980-01-01 00:00:00 it is that moment, after 2107-12-31 23:59:58 that one.
struct DateTimeWords {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
DateTimeWords WordsOfTime(std::time_t modified);

}  // namespace doskit::dta
