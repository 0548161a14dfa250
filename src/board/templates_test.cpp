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

namespace board {
namespace {

namespace fs = std::filesystem;

class TemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qelt-templates-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ResetState();
    RunState& s = State();
    for (int i = 1; i <= 12; ++i) {
      s.areaList.areas.push_back(
          {"Area number " + std::to_string(i), "files\\" + std::to_string(i) + "\\", ""});
    }
    s.areaList.areaCount = 12;
  }
  void TearDown() override {
    textio::CloseAll();
    fs::remove_all(dir_);
  }

  static std::string Contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // What PrintTemplateLine writes for the text on a fresh listing line.
  std::string Expand(std::string_view text) {
    std::string name = dir_ + "/LINE.TXT";
    int channel = textio::FreeChannel();
    textio::OpenText(name, textio::OpenMode::Output, channel);
    PrintTemplateLine(channel, text);
    textio::CloseChannel(channel);
    return Contents(name);
  }

  std::string dir_;
};

TEST_F(TemplatesTest, MacroCodes) {
  RunState& s = State();
  s.CurrentArea = 2;
  s.AreaFiles = 3;
  s.AreaBytes = -5;           // the sign position holds a minus sign
  s.TotalFiles = 40000;       // past 16 bits: shown whole
  s.TotalBytes = 5000000000;  // past 32 bits: shown whole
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
  for (const Case& c : cases) EXPECT_EQ(Expand(c.text), c.line) << c.text;
}

TEST_F(TemplatesTest, AreaCodesShowNothingOutsideTheAreaPass) {
  for (long current : {0L, 13L}) {
    State().CurrentArea = current;
    EXPECT_EQ(Expand("<!E!F>!D"), "<>" + std::string(current == 0 ? " 0 " : " 13 ") + "\r\n");
  }
}

TEST_F(TemplatesTest, DateAndTime) {
  std::string line = Expand("!A!B|!a !b");
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d\d-\d\d-\d{4}\d\d:\d\d:\d\d\|)"
                                                R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d\r\n)")))
      << line;
}

TEST_F(TemplatesTest, BlockGoesToTheEnabledListings) {
  RunState& s = State();
  s.header.lines = {{"Head !D", "\x1b[0;1m"}, {"", "\x1b[0;m"}};
  std::string ascii = dir_ + "/A.TXT", ansi = dir_ + "/A.ANS";
  struct Case {
    bool ascii, ansi;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    fs::remove(ascii);
    fs::remove(ansi);
    s.listings.ascii = {c.ascii, 0};
    s.listings.ansi = {c.ansi, 0};
    if (c.ascii) {
      s.listings.ascii.channel = textio::FreeChannel();
      textio::OpenText(ascii, textio::OpenMode::Output, s.listings.ascii.channel);
    }
    if (c.ansi) {
      s.listings.ansi.channel = textio::FreeChannel();
      textio::OpenText(ansi, textio::OpenMode::Output, s.listings.ansi.channel);
    }
    PrintTemplateBlock(s.header);
    PrintTemplateBlock(s.footer);  // no lines: nothing
    textio::CloseAll();
    EXPECT_EQ(fs::exists(ascii), c.ascii);
    EXPECT_EQ(fs::exists(ansi), c.ansi);
    if (c.ascii) {
      EXPECT_EQ(Contents(ascii), "Head  0 \r\n\r\n");
    }
    if (c.ansi) {
      EXPECT_EQ(Contents(ansi), "\x1b[0;1mHead  0 \r\n\x1b[0;m\r\n");
    }
  }
}

}  // namespace
}  // namespace board
