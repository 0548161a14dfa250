#include <gtest/gtest.h>

#include "listings/listings.h"

namespace listings {
namespace {

TEST(NewFiles, DayNumbersCountWholeDaysAcrossMonthsYearsAndLeapDays) {
  const struct {
    int year, month, day;
    long number;
  } cases[] = {
      {1970, 1, 1, 0},        {1970, 1, 2, 1},       {1969, 12, 31, -1},
      {1980, 1, 1, 3652},     {1990, 7, 29, 7514},   {2000, 2, 29, 11016},
      {2000, 3, 1, 11017},    {2100, 3, 1, 47541},   {2107, 12, 31, 50402},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DayNumber(c.year, c.month, c.day), c.number) << c.year << "-" << c.month << "-" << c.day;
  }
  // 1900 and 2100 are no leap years, 2000 is one.
  EXPECT_EQ(DayNumber(2100, 3, 1) - DayNumber(2100, 2, 28), 1);
  EXPECT_EQ(DayNumber(2000, 3, 1) - DayNumber(2000, 2, 28), 2);
}

TEST(NewFiles, AFileIsNewWithinWholeDaysBeforeTheRunsDay) {
  const long today = DayNumber(1990, 8, 15);
  const struct {
    int year, month, day;
    long days;
    bool isNew;
  } cases[] = {
      {1990, 8, 15, 0, true},    // today, NEWDAYS 0
      {1990, 8, 14, 0, false},   // yesterday is not today
      {1990, 8, 14, 1, true},
      {1990, 8, 8, 7, true},     // the seventh day before
      {1990, 8, 7, 7, false},
      {1990, 7, 16, 30, true},   // across the month's end
      {1990, 7, 15, 30, false},
      {1989, 12, 31, 227, true}, // across the year's end
      {1989, 12, 31, 226, false},
      {1990, 8, 20, 0, true},    // dated after today
      {1990, 0, 15, 9999, false},  // a date that names no month
      {1990, 13, 1, 9999, false},
      {1990, 8, 0, 9999, false},
  };
  for (const auto& c : cases) {
    doskit::FoundFile f;
    f.year = c.year;
    f.month = c.month;
    f.day = c.day;
    EXPECT_EQ(IsNew(f, today, c.days), c.isNew)
        << c.year << "-" << c.month << "-" << c.day << " NEWDAYS " << c.days;
  }
}

}  // namespace
}  // namespace listings
