// The clock: local time with hundredths of a second, and host times as local
// time.

#include <time.h>

#include <array>
#include <climits>
#include <cstdint>

#include "host/host.h"

namespace host {
namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;
// Hours further from 1970 than this (about 100,000 years) are never cached:
// their arithmetic could leave the range of the readings.
constexpr std::int64_t kCachedHours = std::int64_t{1} << 30;

constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The reading of a local time given as seconds since 1970 on the local
// clock: the proleptic Gregorian calendar worked out from the day's number.
void CivilReading(std::int64_t local, ClockReading& reading) {
  const std::int64_t days = FloorDiv(local, kDay);
  const std::int64_t second_of_day = local - days * kDay;
  const std::int64_t z = days + 719468;  // days since 0000-03-01
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t day_of_era = z - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t m = (5 * day_of_year + 2) / 153;  // March is 0
  const std::int64_t month = m < 10 ? m + 3 : m - 9;
  reading.year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  reading.month = static_cast<int>(month);
  reading.day = static_cast<int>(day_of_year - (153 * m + 2) / 5 + 1);
  reading.hour = static_cast<int>(second_of_day / kHour);
  reading.minute = static_cast<int>(second_of_day % kHour / 60);
  reading.second = static_cast<int>(second_of_day % 60);
  reading.hundredths = 0;
}

bool HostLocalTime(std::time_t time, ClockReading& reading, long& offset) {
  tm local{};
  if (::localtime_r(&time, &local) == nullptr) return false;
  const long year = static_cast<long>(local.tm_year) + 1900;
  reading.year = year > INT_MAX ? INT_MAX : static_cast<int>(year);
  reading.month = local.tm_mon + 1;
  reading.day = local.tm_mday;
  reading.hour = local.tm_hour;
  reading.minute = local.tm_min;
  reading.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as :59
  reading.hundredths = 0;
  offset = local.tm_gmtoff;
  reading.offsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
  return true;
}

bool SameReading(const ClockReading& a, const ClockReading& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

// One hour of the clock (seconds since 1970 divided by 3600), and what is
// known of its local time: seen once, or steady (one UTC offset from its
// first second to its last, so no change of the zone's offset falls inside,
// and the host's own conversion of both ends agrees with the offset's), or
// mixed (the host converts each time). An hour is examined only when it
// comes a second time, so that times that are all of different hours cost
// no more than the host's conversion.
enum class HourState { Empty, Seen, Steady, Mixed };
struct HourSlot {
  std::int64_t hour = 0;
  HourState state = HourState::Empty;
  long offset = 0;
};
constexpr std::size_t kSlots = 256;

std::array<HourSlot, kSlots>& Slots() {
  static std::array<HourSlot, kSlots> slots;  // State: the hours converted lately
  return slots;
}

// Whether the hour's two ends have one offset, and the host agrees with the
// arithmetic at both.
bool SteadyHour(std::int64_t hour, long& offset) {
  const std::int64_t first = hour * kHour;
  const std::int64_t last = first + kHour - 1;
  ClockReading at_first, at_last, by_offset;
  long first_offset = 0, last_offset = 0;
  if (!HostLocalTime(static_cast<std::time_t>(first), at_first, first_offset) ||
      !HostLocalTime(static_cast<std::time_t>(last), at_last, last_offset) ||
      first_offset != last_offset) {
    return false;
  }
  CivilReading(first + first_offset, by_offset);
  if (!SameReading(by_offset, at_first)) return false;
  CivilReading(last + first_offset, by_offset);
  if (!SameReading(by_offset, at_last)) return false;
  offset = first_offset;
  return true;
}

}  // namespace

bool LocalTime(std::time_t time, ClockReading& reading) {
  const auto seconds = static_cast<std::int64_t>(time);
  const std::int64_t hour = FloorDiv(seconds, kHour);
  if (hour < -kCachedHours || hour > kCachedHours) {
    long offset = 0;
    return HostLocalTime(time, reading, offset);
  }
  HourSlot& slot = Slots()[static_cast<std::size_t>(hour) % kSlots];
  if (slot.hour == hour && slot.state == HourState::Steady) {
    CivilReading(seconds + slot.offset, reading);
    reading.offsetMinutes = static_cast<int>(slot.offset / 60);
    return true;
  }
  long offset = 0;
  if (!HostLocalTime(time, reading, offset)) return false;
  if (slot.hour != hour || slot.state == HourState::Empty) {
    slot = {hour, HourState::Seen, 0};
  } else if (slot.state == HourState::Seen) {
    slot.state = SteadyHour(hour, slot.offset) ? HourState::Steady : HourState::Mixed;
  }
  return true;
}

void ForgetLocalTimes() { Slots() = {}; }

ClockReading ReadClock() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  ClockReading r;
  LocalTime(now.tv_sec, r);
  r.hundredths = static_cast<int>(now.tv_nsec / 10000000);
  r.epoch = static_cast<std::int64_t>(now.tv_sec);
  return r;
}

}  // namespace host
