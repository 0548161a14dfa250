/*
 * Writes template lines to a scratch file through PrintTemplateLine and compares the bytes that
 * come back, so macro replacement and the closing CR LF are tested together. The fixture holds
 * twelve numbered areas and counters that start at zero. A test sets the counters it needs first,
 * then calls Expand, which picks the area record from the number given.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "board/board.h"
#include "support/scratch.h"

namespace board {
namespace {

namespace fs = std::filesystem;

class TemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 12; ++i) {
      // Element 0 already exists and stays unused, so the first push lands at index 1 and area i
      // stands at areas[i].
      config_.areaList.areas.push_back(
          {"Area number " + std::to_string(i), "files\\" + std::to_string(i) + "\\", ""});
    }
    config_.areaList.areaCount = 12;
  }
  void TearDown() override {
    textio::CloseAll();
  }

  static std::string Contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // What PrintTemplateLine writes for the text on a fresh listing line, at
  // area `number` (its record when it is one of the areas).
  std::string Expand(std::string_view text, long number = 0) {
    const Area* area = number >= 1 && number <= config_.areaList.areaCount
                           ? &config_.areaList.areas[static_cast<std::size_t>(number)]
                           : nullptr;
    std::string name = dir_ + "/LINE.TXT";
    int channel = textio::FreeChannel();
    textio::OpenText(name, textio::OpenMode::Output, channel);
    PrintTemplateLine(channel, text, {config_, counters_, number, area});
    textio::CloseChannel(channel);
    return Contents(name);
  }

  support::ScratchDir scratch_{"templates"};
  // Initialised from scratch_, so it must stay declared after it.
  const std::string dir_ = scratch_.Dir();
  Config config_;
  Counters counters_;
};

TEST_F(TemplatesTest, MacroCodes) {
  counters_.AreaFiles = 3;
  counters_.AreaBytes = -5;           // the sign position holds a minus sign
  counters_.TotalFiles = 40000;       // past 16 bits: shown whole
  counters_.TotalBytes = 5000000000;  // past 32 bits: shown whole
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"", "\r\n"},
      {"plain text, no codes", "plain text, no codes\r\n"},
      {"Count!C", "Count 12 \r\n"},
      {"!c!d", " 12  2 \r\n"},
      {"[!E] [!F]", "[Area number 2] [files\\2\\]\r\n"},
      {"[!e] [!f]", "[Area number 2] [files\\2\\]\r\n"},
      {"a!Gb!g", "ab\r\n"},
      {"!H/!I/!J/!K", " 3 /-5 / 40000 / 5000000000 \r\n"},
      {"!h!i", " 3 -5 \r\n"},
      {"wow!!", "wow!\r\n"},
      {"!x !1 !X", "x 1 X\r\n"},
      {"last!", "last\r\n"},
      {"!", "\r\n"},
      {"!!!", "!\r\n"},
  };
  // Area 2 is at hand. A number takes a sign position before it and a blank after it, hence "Count
  // 12 " from "Count!C". In "!!!" the second mark is the first one's code and shows itself; the
  // third has no code and writes nothing.
  for (const Case& c : cases) EXPECT_EQ(Expand(c.text, 2), c.line) << c.text;
}

TEST_F(TemplatesTest, AreaCodesShowNothingOutsideTheAreaPass) {
  // 0 is before the first area and 13 is areaCount + 1; both give a null area, yet !D still shows
  // the number.
  for (long current : {0L, 13L}) {
    EXPECT_EQ(Expand("<!E!F>!D", current), "<>" + std::string(current == 0 ? " 0 " : " 13 ") + "\r\n");
  }
}

TEST_F(TemplatesTest, DateAndTime) {
  // The clock moves between runs, so only the shape is matched; without a blank between the codes,
  // date and time run together.
  std::string line = Expand("!A!B|!a !b");
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d\d-\d\d-\d{4}\d\d:\d\d:\d\d\|)"
                                                R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d\r\n)")))
      << line;
}

}  // namespace
}  // namespace board
