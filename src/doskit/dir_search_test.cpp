/*
 * Tests the value-returning face of the directory search, FindFile and FindNames, and how it gets
 * along with FindFirst and FindNext. Each test works in a scratch directory holding one area of
 * files with known sizes and times, so relative specifications resolve there. The DOS form is the
 * yardstick for FindNames, and a search in progress there must survive calls to the other two
 * functions.
 */
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "doskit/doskit.h"
#include "textio/textio.h"
#include "support/scratch.h"

namespace doskit {
namespace {

namespace fs = std::filesystem;
using textio::Text;

// An area with files of known sizes and times, made the current directory.
class FindFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Dates come out in local time. In a zone east of UTC the file of 2001-12-31 23:59:58 would be
    // dated 2002-01-01, so the zone is fixed before any search.
    setenv("TZ", "UTC", 1);
    tzset();
    fs::create_directories("Area/sub.zip");
    Put("game.zip", 1234, 649252800);            // 1990-07-29 12:00:00
    Put("OLD.ARC", 7, 157766400);                // 1975-01-01: before the find data's dates
    Put("huge.iso", 5000000000, 1009843198);     // 2001-12-31 23:59:58, past 32 bits
    Put("averylongname.text", 3, 649252800);     // longer than 8.3
  }

  // The times are set last because writing and resizing both change the modification time.
  // Resizing gives the file its length without writing the bytes, which keeps the 5000000000-byte
  // file quick to make.
  static void Put(const std::string& name, std::uintmax_t size, std::time_t modified) {
    const fs::path path = fs::path("Area") / name;
    std::ofstream(path, std::ios::binary).put('x');
    fs::resize_file(path, size);
    const timeval times[2] = {{modified, 0}, {modified, 0}};
    ::utimes(path.c_str(), times);
  }

  // Must stay declared before root_, whose initializer calls it.
  support::ScratchDir scratch_{"search", support::ScratchDir::Enter::Yes};
  const fs::path root_ = scratch_.Path();
};

TEST_F(FindFileTest, GivesTheNameSizeAndDateOfTheFirstMatch) {
  struct Case {
    const char* specification;
    std::optional<FoundFile> found;
  } cases[] = {
      {"area\\Game.Zip", FoundFile{"GAME.ZIP", 1234, 1990, 7, 29, "game.zip"}},
      {"AREA/old.arc", FoundFile{"OLD.ARC", 7, 1980, 1, 1, "OLD.ARC"}},
      {"Area\\HUGE.ISO", FoundFile{"HUGE.ISO", 5000000000, 2001, 12, 31, "huge.iso"}},
      {"Area\\AVERYLONGNAME.TEXT", FoundFile{"AVERYLONGNAME.TEXT", 3, 1990, 7, 29, "averylongname.text"}},
      // A pattern: its first match in byte order, with that file's figures.
      {"Area\\*.*", FoundFile{"AVERYLONGNAME.TEXT", 3, 1990, 7, 29, "averylongname.text"}},
      {"Area\\?ame.*", FoundFile{"GAME.ZIP", 1234, 1990, 7, 29, "game.zip"}},
      {"Area\\gone.zip", std::nullopt},
      {"Area\\sub.zip", std::nullopt},  // a directory is no file
      {"Area\\*.lzh", std::nullopt},
      {"Nowhere\\game.zip", std::nullopt},
      {"C:Area\\game.zip", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specification);
    const std::optional<FoundFile> got = FindFile(c.specification);
    // An assertion, not an expectation: the lines below dereference both values once `got` holds
    // one.
    ASSERT_EQ(got.has_value(), c.found.has_value());
    if (!got) continue;
    EXPECT_EQ(got->name, c.found->name);
    EXPECT_EQ(got->size, c.found->size);
    EXPECT_EQ(got->year, c.found->year);
    EXPECT_EQ(got->month, c.found->month);
    EXPECT_EQ(got->day, c.found->day);
    EXPECT_EQ(got->hostName, c.found->hostName);  // what a link to the file names
  }
}

TEST_F(FindFileTest, FindNamesAgreesWithFindFirstAndFindNext) {
  DtaBuffer dta{};
  SetDta(dta);
  for (const char* specification : {"Area\\*.*", "area/*.ZIP", "Area\\game.zip", "Area\\*.lzh",
                                    "Nowhere\\*.*"}) {
    SCOPED_TRACE(specification);
    std::vector<Text> expected{"(kept)"};
    int status = 0;
    // A first status of 2 or 3 skips the loop and leaves just the seed entry.
    for (FindFirst(status, specification, 0); status == 0; FindNext(status)) {
      Text name;
      DtaName(dta, name);
      expected.push_back(name);
    }
    std::vector<Text> names{"(kept)"};  // appended to, not replaced
    FindNames(specification, names);
    EXPECT_EQ(names, expected);
  }
  // Spelled out, since two faces sharing one mistake would still agree above.
  std::vector<Text> all;
  FindNames("Area\\*.*", all);
  EXPECT_EQ(all, (std::vector<Text>{"AVERYLONGNAME.TEXT", "GAME.ZIP", "HUGE.ISO", "OLD.ARC"}));
}

TEST_F(FindFileTest, LeavesTheSearchInProgressAlone) {
  DtaBuffer dta{};
  SetDta(dta);
  int status = 0;
  FindFirst(status, "Area\\*.*", 0);
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(FindFile("Area\\old.arc").has_value());
  std::vector<Text> ignored;
  FindNames("Area\\*.zip", ignored);
  // Had the two calls above run on the shared search, this would give 18 instead of the entry
  // after AVERYLONGNAME.TEXT.
  FindNext(status);
  ASSERT_EQ(status, 0);
  Text name;
  DtaName(dta, name);
  EXPECT_EQ(name, "GAME.ZIP");
}

}  // namespace
}  // namespace doskit
