// The account of an area: line counts and the lines that look like headings.

#include <gtest/gtest.h>

#include <string>

#include "area/area.h"

namespace area {
namespace {

TEST(ReportTest, TextLinesCountAsTheReadingStepCutsThem) {
  const struct {
    std::string bytes;
    long lines;
  } cases[] = {
      {"", 0},
      {"A\r\nB\r\n", 2},
      {"A\nB\n", 2},
      {"A\rB\r", 2},
      {"A\r\n\r\nB", 3},       // an empty line; a last line without its end
      {"A\r\nB\x1a" "C\r\nD\r\n", 2},  // the text ends at the Ctrl-Z
      {"\x1a", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextLines(c.bytes), c.lines) << c.bytes;
}

TEST(ReportTest, LinesThatLookLikeHeadings) {
  const struct {
    std::string line;
    bool heading;
  } cases[] = {
      {"-----------------", true},
      {"*** New uploads ***", true},
      {"\tindented", true},
      {"\xcd\xcd\xcd Games \xcd\xcd\xcd", true},          // DOS box drawing
      {"\xb0\xb1\xb2 shades", true},
      {"\xe2\x95\x90\xe2\x95\x90 Games", true},          // the same, in UTF-8
      {"\xe2\x82\xac euro", false},
      {"GAME.ZIP a game", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LooksLikeHeading(c.line), c.heading) << c.line;
}

}  // namespace
}  // namespace area
