// The clock: local time with hundredths of a second.

#include <time.h>

#include <climits>

#include "host/host.h"

namespace host {

bool LocalTime(std::time_t time, ClockReading& reading) {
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
  return true;
}

ClockReading ReadClock() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  ClockReading r;
  LocalTime(now.tv_sec, r);
  r.hundredths = static_cast<int>(now.tv_nsec / 10000000);
  return r;
}

}  // namespace host
