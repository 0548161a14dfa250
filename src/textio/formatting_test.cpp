/*
 * Compares number, template and clock texts with tables of expected strings, all in memory, so no
 * console or channel is opened. Template cases go through Format, which hands FormatTemplate a
 * call site, and fields built by AppendField are checked against that same path. Templates that
 * must fail are recognised by the number in the FatalError they throw. Clock cases start from
 * readings built by At, so the real time plays no part.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "textio/forms.h"

namespace textio::internal {
namespace {

using V = std::vector<Value>;
using I = std::int64_t;

std::string Format(std::string_view tmpl, const V& values) {
  return FormatTemplate(tmpl, values, CallSite::current());
}

// The smallest 64-bit value is the edge case: its magnitude does not fit a signed 64-bit integer,
// so negating it before taking the digits would overflow.
TEST(PlainNumber, SignPositionDigitsAndABlank) {
  struct Case {
    std::int64_t n;
    const char* form;
  } cases[] = {
      {5, " 5 "},
      {0, " 0 "},
      {-12, "-12 "},
      {-32768, "-32768 "},
      {4294967296, " 4294967296 "},
      {std::numeric_limits<I>::min(), "-9223372036854775808 "},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainNumber(c.n), c.form) << c.n;
}

// A number too wide for its field is written in full behind a "%", while a text is cut. The width
// is judged after rounding: 999.95 in "###.#" becomes 1000.0, six characters for five positions,
// hence "%1000.0".
TEST(Template, TheFormsOfTheListingLines) {
  // Both backslashes count towards the width: with ten blanks between them the field has 12
  // characters.
  const std::string name12 = "\\          \\";
  struct Case {
    std::string tmpl;
    V values;
    std::string out;
  } cases[] = {
      {"######## ", {I{1234}}, "    1234 "},
      {"######## ", {I{123456789}}, "%123456789 "},
      {"######## ", {I{12345678901}}, "%12345678901 "},  // a size past 32 bits
      {"######## ", {I{-5}}, "      -5 "},
      {"##", {I{5}}, " 5"},
      {"##", {I{0}}, " 0"},
      {"###.#", {0.0f}, "  0.0"},
      {"###.#", {12.3456f}, " 12.3"},
      {"###.#", {999.95f}, "%1000.0"},
      {"###.#", {-1.5f}, " -1.5"},
      {"###.#", {-86385.2f}, "%-86385.2"},
      {"###.#", {I{7}}, "  7.0"},
      {"Elapsed time: ###.# sec", {12.3456f}, "Elapsed time:  12.3 sec"},
      {name12 + " ", {"ABCDEFGHIJKLMN"}, "ABCDEFGHIJKL "},
      {name12 + " ", {"ABCDE"}, "ABCDE        "},
      {"##_-\\ \\_-## ", {I{5}, "Jan", I{3}}, " 5-Jan- 3 "},
      {"&######## ", {"\x1b[0;33m", I{1234}}, "\x1b[0;33m    1234 "},
      {"&##_-\\ \\_-## ", {"", I{31}, "Dec", I{99}}, "31-Dec-99 "},
      {name12 + " &&", {"FILE.ZIP", "\x1b[0;36m", "desc"}, "FILE.ZIP     \x1b[0;36mdesc"},
      {"&" + name12 + " &&", {"c", "A", "m", "MISSING"}, "cA            mMISSING"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.tmpl, c.values), c.out) << c.tmpl;
}

// A field appended on its own is what the template of that one field writes.
TEST(Template, SingleFieldsAsTheTemplateWritesThem) {
  // One position has no room for a sign, so -5 overflows there but fits in two. Eight positions
  // hold 12345678 exactly, while -12345678 needs nine.
  for (int positions : {1, 2, 8}) {
    const std::string tmpl(static_cast<std::size_t>(positions), '#');
    for (I n : {I{0}, I{5}, I{-5}, I{99}, I{100}, I{1234}, I{12345678}, I{123456789},
                I{3000000000}, I{-12345678}, std::numeric_limits<I>::min()}) {
      // The "x" shows that the field goes behind what the string already holds.
      std::string appended = "x";
      AppendField(appended, n, positions);
      EXPECT_EQ(appended, "x" + Format(tmpl, {n})) << tmpl << " " << n;
    }
  }
  for (int width : {3, 12}) {
    const std::string tmpl = "\\" + std::string(static_cast<std::size_t>(width - 2), ' ') + "\\";
    // GAME.ZIP is cut to three characters at width 3 and padded with four blanks at width 12.
    for (std::string_view text : {"", "Jan", "GAME.ZIP", "ABCDEFGHIJKL", "LONGERNAME.ZIP"}) {
      std::string appended = "x";
      AppendField(appended, text, width);
      EXPECT_EQ(appended, "x" + Format(tmpl, {text})) << tmpl << " " << text;
    }
  }
}

// When values run out, the literals up to the next field are still written, so "[&] [&] [&]" with
// one value gives "[a] [". Rounding sees the stored float: 0.25 is an exact half and becomes 0.3,
// while 0.45 is stored slightly low and becomes 0.4. The point counts as a position, so 11 digits,
// a point and 12 decimals reach the limit of 24.
TEST(Template, FieldsAndMarkers) {
  struct Case {
    std::string tmpl;
    V values;
    std::string out;
  } cases[] = {
      {"!", {"abc"}, "a"},
      {"!", {""}, " "},
      {"&", {""}, ""},
      {"\\\\", {"abc"}, "ab"},        // no blanks: a 2-character field
      {"a\\b&", {"x"}, "a\\bx"},      // a backslash that opens no field
      {"\\ x\\&", {"y"}, "\\ x\\y"},  // neither does one with a non-blank inside
      {"_&_#&", {"x"}, "&#x"},
      {"&_", {"x"}, "x_"},                        // a lone "_" at the end stands for itself
      {"<& >", {"a", "b", "c"}, "<a ><b ><c >"},  // values remain: start again
      {"[&] [&] [&]", {"a"}, "[a] ["},            // stops at the next field
      {"ab&cd", {}, "ab"},                        // no value: the leading literals
      {"no fields", {}, "no fields"},
      {".##", {0.5f}, ".50"},  // a point directly before "#" opens a field
      {"x.y", {}, "x.y"},
      {"##.", {I{5}}, " 5."},
      {"#.#", {-0.5f}, "-.5"},  // no room for the 0
      {".#", {-0.5f}, "%-.5"},
      {"##.#", {0.25f}, " 0.3"},  // an exact half: away from zero
      {"##.#", {-0.25f}, "-0.3"},
      {"##", {2.5f}, " 3"},
      {"##", {-2.5f}, "-3"},
      {"##.#", {12.35f}, "12.4"},  // stored a little above 12.35
      {"#.#", {0.45f}, "0.4"},     // stored a little below 0.45
      {"#.##", {0.125f}, "0.13"},
      {"##.#", {-0.04f}, " 0.0"},  // rounds to zero: no sign
      {"#.##", {1e-30f}, "0.00"},
      {"########", {1e20f}, "%100000002004087734272"},
      {"########", {std::numeric_limits<I>::min()}, "%-9223372036854775808"},
      {std::string(24, '#'), {I{1}}, std::string(23, ' ') + "1"},
      {std::string(11, '#') + "." + std::string(12, '#'),
       {I{1}},
       std::string(10, ' ') + "1." + std::string(12, '0')},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.tmpl, c.values), c.out) << c.tmpl;
}

// A value for a template without fields must fail, because starting the template again would never
// use it up. Twelve digits, a point and twelve decimals make 25 positions, one too many.
TEST(Template, Failures) {
  struct Case {
    std::string tmpl;
    V values;
    int number;
  } cases[] = {
      {"no fields", {"x"}, err::kIllegalFunctionCall},
      {"", {I{1}}, err::kIllegalFunctionCall},
      {std::string(25, '#'), {I{1}}, err::kIllegalFunctionCall},
      {std::string(12, '#') + "." + std::string(12, '#'), {1.0f}, err::kIllegalFunctionCall},
      {"##", {"text"}, err::kTypeMismatch},
      {"&", {I{1}}, err::kTypeMismatch},
      {"!", {1.0f}, err::kTypeMismatch},
      {"\\ \\", {I{1}}, err::kTypeMismatch},
      {"& ##", {"a", "b"}, err::kTypeMismatch},  // the second value
      {"##", {std::numeric_limits<float>::infinity()}, err::kIllegalFunctionCall},
  };
  for (const Case& c : cases) {
    // Zero stands for no failure, so a case that returns normally does not match its expected
    // number.
    int got = 0;
    try {
      Format(c.tmpl, c.values);
    } catch (const FatalError& e) {
      got = e.number;
    }
    EXPECT_EQ(got, c.number) << c.tmpl;
  }
}

host::ClockReading At(int h, int m, int s, int hs) {
  host::ClockReading r;
  r.year = 2003, r.month = 3, r.day = 1;
  r.hour = h, r.minute = m, r.second = s, r.hundredths = hs;
  return r;
}

// From 50 hundredths the carry runs through seconds, minutes and hours: 13:59:59.60 becomes
// 14:00:00.
TEST(Clock, TimeTextRoundsToTheNearestSecond) {
  struct Case {
    host::ClockReading at;
    const char* text;
  } cases[] = {
      {At(13, 5, 9, 49), "13:05:09"},   {At(13, 5, 9, 50), "13:05:10"},
      {At(13, 59, 59, 60), "14:00:00"}, {At(0, 0, 0, 0), "00:00:00"},
      {At(23, 59, 59, 49), "23:59:59"}, {At(23, 59, 59, 50), "00:00:00"},  // wraps at midnight
  };
  for (const Case& c : cases) EXPECT_EQ(TimeTextOf(c.at), c.text) << c.text;
}

TEST(Clock, DateTextAndSeconds) {
  EXPECT_EQ(DateTextOf(At(0, 0, 0, 0)), "03-01-2003");
  host::ClockReading r = At(0, 0, 0, 0);
  r.year = 2099, r.month = 12, r.day = 31;
  EXPECT_EQ(DateTextOf(r), "12-31-2099");
  EXPECT_EQ(ClockSecondsOf(At(0, 0, 1, 50)), 1.5f);
  EXPECT_EQ(ClockSecondsOf(At(0, 0, 0, 0)), 0.0f);
  // The last hundredth of the day is 86400 * 100 - 1 = 8639999. A float holds that count exactly,
  // so only the division rounds, and the comparison can be exact.
  EXPECT_EQ(ClockSecondsOf(At(23, 59, 59, 99)), 8639999 / 100.0f);
  EXPECT_EQ(ClockSecondsOf(At(1, 2, 3, 4)), 372304 / 100.0f);
}

}  // namespace
}  // namespace textio::internal
