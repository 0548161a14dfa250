#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "host/host.h"

namespace host {
namespace {

// Runs with TZ set to a zone, and puts the old one back.
class Zone {
 public:
  explicit Zone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    ::setenv("TZ", zone, 1);
    ::tzset();
    ForgetLocalTimes();
  }
  ~Zone() {
    if (had_) {
      ::setenv("TZ", old_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
    ForgetLocalTimes();
  }

 private:
  std::string old_;
  bool had_ = false;
};

long OffsetAt(std::time_t t) {
  tm local{};
  ::localtime_r(&t, &local);
  return local.tm_gmtoff;
}

struct ZoneCase {
  const char* zone;
  std::time_t probe;   // a time at which the zone has
  long probeOffset;    // this offset: the zone's data are installed
  std::time_t change;  // a change of its offset, or any time of a zone without one
};

// Each time of the six hours around the zone's change, by steps that fall on
// every second of a minute in turn, and each hour's ends: the kept offsets
// give what the host gives, the first time an hour is seen and afterwards.
TEST(LocalTimeTest, AgreesWithTheHostAcrossOffsetChanges) {
  const ZoneCase cases[] = {
      // Berlin: 2024-03-31 01:00 UTC forward to +2, 2024-10-27 01:00 UTC back to +1.
      {"Europe/Berlin", 1719792000, 7200, 1711846800},
      {"Europe/Berlin", 1719792000, 7200, 1729990800},
      // Adelaide, +9:30 and +10:30: 2024-04-06 16:30 UTC back, 2024-10-05 16:30 UTC forward;
      // the change falls in the middle of a UTC hour.
      {"Australia/Adelaide", 1719792000, 34200, 1712421000},
      {"Australia/Adelaide", 1719792000, 34200, 1728145800},
      // Kolkata, +5:30 all year: local hours begin at half past the UTC hour.
      {"Asia/Kolkata", 1719792000, 19800, 1719792000},
      // St. John's, -3:30 and -2:30: 2024-03-10 05:30 UTC forward.
      {"America/St_Johns", 1719792000, -9000, 1710048600},
      // A zone that counts leap seconds: the host's conversion stands throughout.
      {"right/UTC", 1719792000, 0, 1483228826},
  };
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE(c.zone);
    const Zone zone(c.zone);
    ASSERT_EQ(OffsetAt(c.probe), c.probeOffset) << "zone data missing";
    for (int pass = 0; pass < 2; ++pass) {
      for (std::time_t t = c.change - 3 * 3600; t <= c.change + 3 * 3600; t += 61) {
        for (std::time_t u : {t, t - t % 3600, t - t % 3600 + 3599}) {
          tm want{};
          ASSERT_NE(::localtime_r(&u, &want), nullptr);
          ClockReading got;
          ASSERT_TRUE(LocalTime(u, got));
          ASSERT_EQ(got.year, want.tm_year + 1900) << u;
          ASSERT_EQ(got.month, want.tm_mon + 1) << u;
          ASSERT_EQ(got.day, want.tm_mday) << u;
          ASSERT_EQ(got.hour, want.tm_hour) << u;
          ASSERT_EQ(got.minute, want.tm_min) << u;
          ASSERT_EQ(got.second, want.tm_sec > 59 ? 59 : want.tm_sec) << u;
          ASSERT_EQ(got.offsetMinutes, want.tm_gmtoff / 60) << u;
        }
      }
    }
  }
}

// Times far apart in the calendar: leap days, the turn of centuries, before
// 1970.
TEST(LocalTimeTest, ReadsTheCalendarOfDistantTimes) {
  const Zone zone("UTC");
  const struct {
    std::time_t time;
    ClockReading want;
  } cases[] = {
      {951782400, {2000, 2, 29, 0, 0, 0, 0}},
      {4107542399, {2100, 2, 28, 23, 59, 59, 0}},
      {4107542400, {2100, 3, 1, 0, 0, 0, 0}},
      {-1, {1969, 12, 31, 23, 59, 59, 0}},
      {-2208988800, {1900, 1, 1, 0, 0, 0, 0}},
      {315532800, {1980, 1, 1, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    for (int pass = 0; pass < 3; ++pass) {  // seen, examined, then kept
      ClockReading got;
      ASSERT_TRUE(LocalTime(c.time, got));
      EXPECT_EQ(got.year, c.want.year) << c.time;
      EXPECT_EQ(got.month, c.want.month) << c.time;
      EXPECT_EQ(got.day, c.want.day) << c.time;
      EXPECT_EQ(got.hour, c.want.hour) << c.time;
      EXPECT_EQ(got.minute, c.want.minute) << c.time;
      EXPECT_EQ(got.second, c.want.second) << c.time;
    }
  }
}

}  // namespace
}  // namespace host
