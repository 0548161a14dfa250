/*
 * Runs the field checks and the drive mapping over tables of inputs and expected results, without
 * a configuration file. Each failed table check prints its input, which identifies the row.
 * Messages are compared as whole strings, so a change of wording in SwitchProblem has to be made
 * here too.
 */
#include "run/fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace run {
namespace {

// The ten-digit row is refused by its length before max is compared; 101 with max 100 passes the
// digit checks and fails on the limit alone.
TEST(FieldsTest, WholeNumbers) {
  const struct {
    const char* field;
    long max;
    std::optional<long> value;
  } cases[] = {
      {"0", 999999999, 0},          {"30", 999999999, 30},        {"007", 999999999, 7},
      {"999999999", 999999999, 999999999}, {"1000000000", 999999999, std::nullopt},
      {"", 999999999, std::nullopt}, {"30s", 999999999, std::nullopt}, {" 3", 999999999, std::nullopt},
      {"-1", 999999999, std::nullopt}, {"100", 100, 100},            {"101", 100, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(WholeNumber(c.field, c.max), c.value) << c.field;
}

// The first problem found ends the check, so /S-W reports the "-" and not the W after it. Slashes
// are skipped one by one, which lets //S pass.
TEST(FieldsTest, SwitchFields) {
  const struct {
    const char* switches;
    const char* problem;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"/S/W", ""},
      {"/U /S /K /M /W", ""},
      {"SMW", "the switches \"SMW\" have no slash: they are read as no switch at all (write /S/M/W)"},
      {"S M", "the switches \"S M\" have no slash: they are read as no switch at all (write /S/M)"},
      {"/X", "/X is no switch (the switches are /U, /S, /K, /M and /W)"},
      {"/S/Q/W", "/Q is no switch (the switches are /U, /S, /K, /M and /W)"},
      {"/SW", "\"W\" in the switches \"/SW\" stands without its slash and is no switch"},
      {"/S-W", "\"-\" in the switches \"/S-W\" stands without its slash and is no switch"},
      {"//S", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SwitchProblem(c.switches), c.problem) << c.switches;
}

TEST(FieldsTest, ColourLists) {
  for (const char* good : {"", "0", "1;33", "0;1;5;37;44"}) EXPECT_TRUE(IsColourList(good)) << good;
  for (const char* bad : {"yellow", "1;", ";1", "1;;3", "1; 33", " 1", "1,3", "1;33m"}) {
    EXPECT_FALSE(IsColourList(bad)) << bad;
  }
}

TEST(FieldsTest, DriveLettersMapToHostDirectories) {
  DriveMap drives;
  // One directory without a closing separator and one with it, so that both ways of joining are
  // covered; E stays unmapped and must give no path.
  drives.directories['C' - 'A'] = "/srv/bbs";
  drives.directories['D' - 'A'] = "/mnt/cd/";
  const struct {
    const char* path;
    std::optional<std::string> mapped;
  } cases[] = {
      {"C:\\BBS\\FILES\\MEX\\", "/srv/bbs\\BBS\\FILES\\MEX\\"},
      {"c:\\bbs\\avail.txt", "/srv/bbs\\bbs\\avail.txt"},
      {"C:/x/", "/srv/bbs/x/"},
      {"C:AVAIL.TXT", "/srv/bbs/AVAIL.TXT"},
      {"C:", "/srv/bbs/"},
      {"D:\\GAMES\\", "/mnt/cd/GAMES\\"},
      {"D:", "/mnt/cd/"},
      {"E:\\FILES\\", std::nullopt},
      {"files\\gen\\", "files\\gen\\"},
      {"", ""},
      {"1:\\x", "1:\\x"},  // no drive letter
  };
  for (const auto& c : cases) EXPECT_EQ(MapDrive(c.path, drives), c.mapped) << c.path;
  EXPECT_EQ(DriveLetterOf("e:\\x"), 'E');
  // The 0 returned here is what makes MapDrive hand back a path without a drive unchanged.
  EXPECT_EQ(DriveLetterOf("files"), 0);
}

}  // namespace
}  // namespace run
