/*
 * Tests the DOS face of the search from the inside out: pattern matching alone, the decoders on
 * hand-built buffers, the time conversion, then whole searches against real files. The searches
 * share module-wide state that lasts from one test to the next: the registered transfer area, the
 * search in progress and the latest entry found. SearchTest therefore registers its own buffer
 * before any search. Decoders treat a buffer differently when it holds the latest entry, and both
 * ways are exercised.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "doskit/dos_match.h"
#include "doskit/doskit.h"
#include "doskit/dta_layout.h"
#include "textio/textio.h"
#include "support/scratch.h"

namespace doskit {
namespace {

namespace fs = std::filesystem;
using textio::Text;

// Both sides are split at their last dot before anything is compared. For "SRC.*" and "SRC.TAR.GZ"
// that sets SRC against SRC.TAR, which fails, while "*.TAR.GZ" has the base "*.TAR", whose star
// accepts any base. A pattern without a dot has an empty extension, so "*" refuses README.TXT: the
// T meets a blank.
TEST(DosMatchTest, NamePartAndExtensionMatchTheDosWay) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "README.TXT", true},
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"*.", "README.TXT", false},
      {"*.", "README", true},
      {"README", "README.TXT", false},
      {"README.*", "README", true},
      {"README.?", "README", true},
      {"README?.TXT", "README.TXT", true},
      {"READ?E.TXT", "README.TXT", true},
      {"READM??", "README", true},  // a ? at the end of a part takes the padding
      {"README.TX?", "README.TX", true},
      {"READM?", "READ", false},  // but not a literal behind it
      {"A?C", "AC", false},
      {"??????.TXT", "A.TXT", true},
      {"??????.TXT", "ABCDEFGH.TXT", false},
      {"A*B.TXT", "AXYZ.TXT", true},  // what follows the * is ignored
      {"*Z.TXT", "ABC.TXT", true},
      {"*.T*", "X", false},
      {"*.?", "X.CC", false},
      {"readme.txt", "README.TXT", true},
      {"ReadMe.Txt", "readme.txt", true},
      {"README.", "README", true},
      // Long names are matched whole, split at their last dot.
      {"VERYLONGFILENAME.TEXT", "VERYLONGFILENAME.TEXT", true},
      {"VERYLONGFILENAME.TEX", "VERYLONGFILENAME.TEXT", false},
      {"VERYLONGF.TEXT", "VERYLONGFILENAME.TEXT", false},
      {"VERYLONG*.T?XT", "VERYLONGFILENAME.TEXT", true},
      {"*.GZ", "SRC.TAR.GZ", true},
      {"*.TAR.GZ", "SRC.TAR.GZ", true},
      {"SRC.*", "SRC.TAR.GZ", false},
      {"SRC.TAR.*", "SRC.TAR.GZ", true},
      {"A.B.C", "A.B.C", true},
      {"*.*", ".PROFILE", true},
      {"*", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

// Each Greek letter here takes two bytes, so six `?` consume all twelve, while with five the last
// letter is left to meet the padding and fails. Literal characters are still compared byte by
// byte, so 9C against 9D is a mismatch.
TEST(DosPattern, QuestionMarkTakesOneCharacterOnAUtf8Board) {
  // Literals are split after a hex escape where the next letter is itself a hex digit: the B would
  // otherwise be read as part of the escape.
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"K?LTUR.ZIP", "K\xC3\x9CLTUR.ZIP", true},
      {"??????.*", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91\xCE\xA3.TXT", true},
      {"?????.*", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91\xCE\xA3.TXT", false},
      {"?.TXT", "\xF0\x9F\x98\x80.TXT", true},
      {"A??.TXT", "A\xC3" "B.TXT", true},  // a byte of no sequence is one character
      {"\xC3\x9C*.*", "\xC3\x9C" "BERSETZ.ZIP", true},
      {"\xC3\x9C*.*", "\xC3\x9D" "BERSETZ.ZIP", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name, host::Charset::Utf8), c.match)
        << c.pattern << " / " << c.name;
  }
  // A DOS board's ? takes one byte.
  EXPECT_FALSE(MatchesDosPattern("K?LTUR.ZIP", "K\xC3\x9CLTUR.ZIP"));
  EXPECT_TRUE(MatchesDosPattern("K??LTUR.ZIP", "K\xC3\x9CLTUR.ZIP"));
}

// A buffer of blanks with the given bytes from `at` on. Blanks in the search state are no marker,
// so the decoders read the bytes as they stand, whatever search ran before. `at` plus the number
// of bytes must not exceed 128.
DtaBuffer Raw(std::size_t at, std::initializer_list<std::uint8_t> bytes) {
  DtaBuffer b;
  b.fill(' ');
  for (std::uint8_t v : bytes) b[at++] = v;
  return b;
}

// Words are stored low byte first. The pair FD 14 is 0x14FD: shifted right by 9 it gives 10, so
// 1990; bits 8-5 give 7 and the low five bits 29. Month 15 and day 0 pass through unchanged.
TEST(DtaDecoderTest, WordsDecodeAsStoredWithoutValidation) {
  struct DateCase {
    std::uint8_t low, high;
    int year, month, day;
  } dates[] = {
      {0x00, 0x00, 1980, 0, 0},
      {0x21, 0x80, 2044, 1, 1},
      {0xFF, 0xFF, 2107, 15, 31},
      {0xFD, 0x14, 1990, 7, 29},
  };
  for (const DateCase& c : dates) {
    int y = -1, m = -1, d = -1;
    DtaDate(Raw(dta::kDate, {c.low, c.high}), y, m, d);
    EXPECT_EQ(y, c.year) << int{c.high};
    EXPECT_EQ(m, c.month) << int{c.high};
    EXPECT_EQ(d, c.day) << int{c.high};
  }
  int h = -1, m = -1, s = -1;
  DtaTime(Raw(dta::kTime, {0xDD, 0x8B}), h, m, s);
  EXPECT_EQ(h, 17);
  EXPECT_EQ(m, 30);
  EXPECT_EQ(s, 29);

  // Without the marker the size field is read as a signed 32-bit number and then widened, so four
  // FF bytes give -1 and not 4294967295.
  struct SizeCase {
    std::initializer_list<std::uint8_t> bytes;
    std::int64_t size;
  } sizes[] = {
      {{0x00, 0x00, 0x00, 0x80}, -2147483648LL},  // top bit set: negative
      {{0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {{0x39, 0x30, 0x00, 0x00}, 12345},
  };
  for (const SizeCase& c : sizes) {
    std::int64_t size = 0;
    DtaSize(Raw(dta::kFileSize, c.bytes), size);
    EXPECT_EQ(size, c.size);
  }
}

TEST(DtaDecoderTest, TheNameRunsToTheFirstNulAndANulIsNeeded) {
  Text name = "old";
  DtaName(Raw(dta::kName, {'A', 'B', 0, 'C', 0}), name);
  EXPECT_EQ(name, "AB");
  DtaName(Raw(dta::kName, {0}), name);
  EXPECT_EQ(name, "");
  DtaName(Raw(127, {0}), name);  // the NUL may stand past the name field
  EXPECT_EQ(name, Text(127 - dta::kName, ' '));

  DtaBuffer blanks;
  blanks.fill(' ');
  try {
    DtaName(blanks, name);
    FAIL() << "no fatal error";
  } catch (const textio::FatalError& e) {
    EXPECT_EQ(e.number, textio::err::kIllegalFunctionCall);
    EXPECT_EQ(e.unit, "DOSKIT  ");
  }
}

// The date word has seven bits for the year, and EncodeDate takes its fields unchecked: 2108 would
// give 128 << 9, which 16 bits cut to 0, the year 1980 again. Times outside the range are
// therefore held at its two ends, and the cases sit on both sides of each.
TEST(DtaDecoderTest, ModificationTimesBecomeLocalFatWordsWithinTheirRange) {
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    std::time_t t;
    int year, month, day, hour, minute, two_seconds;
  } cases[] = {
      {649252801, 1990, 7, 29, 12, 0, 0},   // 12:00:01: odd seconds round down
      {649252859, 1990, 7, 29, 12, 0, 29},  // 12:00:59
      {315532799, 1980, 1, 1, 0, 0, 0},     // 1979-12-31 23:59:59
      {0, 1980, 1, 1, 0, 0, 0},
      {-1000000000, 1980, 1, 1, 0, 0, 0},
      {315532800, 1980, 1, 1, 0, 0, 0},
      {4354819199, 2107, 12, 31, 23, 59, 29},    // 2107-12-31 23:59:59
      {4354819200, 2107, 12, 31, 23, 59, 29},    // 2108-01-01
      {253402300799, 2107, 12, 31, 23, 59, 29},  // 9999
  };
  for (const Case& c : cases) {
    const dta::DateTimeWords w = dta::WordsOfTime(c.t);
    const dta::Date d = dta::DecodeDate(w.date);
    const dta::Time t = dta::DecodeTime(w.time);
    EXPECT_EQ(d.year, c.year) << c.t;
    EXPECT_EQ(d.month, c.month) << c.t;
    EXPECT_EQ(d.day, c.day) << c.t;
    EXPECT_EQ(t.hour, c.hour) << c.t;
    EXPECT_EQ(t.minute, c.minute) << c.t;
    EXPECT_EQ(t.two_seconds, c.two_seconds) << c.t;
  }
}

// A board directory with an area, made the current directory for the test.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    fs::create_directories("Files/Gen");
    for (const char* name : {"readme", "readme.txt", "a.txt", "abc.txt", "file.zip", "file1.zip",
                             "src.tar.gz", "x.cc"}) {
      Put(name, "xyz");
    }
    fs::create_directory("Files/Gen/subdir.zip");
    SetDta(dta_);
  }

  static void Put(const fs::path& name, const std::string& bytes) {
    std::ofstream(fs::path("Files/Gen") / name, std::ios::binary) << bytes;
  }

  // Every name the search gives, in its order; the last status is kept.
  std::vector<Text> All(const std::string& specification) {
    std::vector<Text> names;
    FindFirst(status_, specification, 0);
    first_status_ = status_;
    while (status_ == 0) {
      Text name;
      DtaName(dta_, name);
      names.push_back(name);
      FindNext(status_);
    }
    return names;
  }

  support::ScratchDir scratch_{"find", support::ScratchDir::Enter::Yes};
  const fs::path root_ = scratch_.Path();
  DtaBuffer dta_{};
  int status_ = -1;
  int first_status_ = -1;
};

using Names = std::vector<Text>;
using namespace std::string_literals;

// A dot sorts before digits and letters, so A.TXT precedes ABC.TXT and FILE.ZIP precedes
// FILE1.ZIP.
TEST_F(SearchTest, PatternsGiveTheirMatchesInByteOrder) {
  struct Case {
    // A std::string and not a char pointer: the last case has a NUL inside, and a pointer would
    // lose what follows before the search could drop it.
    std::string specification;
    Names names;
  } cases[] = {
      {"files\\gen\\*.*",
       {"A.TXT", "ABC.TXT", "FILE.ZIP", "FILE1.ZIP", "README", "README.TXT", "SRC.TAR.GZ", "X.CC"}},
      {"FILES/GEN/*", {"README"}},
      {"Files\\Gen\\*.ZIP", {"FILE.ZIP", "FILE1.ZIP"}},  // not the directory
      {"files\\gen\\a*.txt", {"A.TXT", "ABC.TXT"}},
      {"files\\gen\\?.*", {"A.TXT", "X.CC"}},
      {"files\\gen\\*.tar.gz", {"SRC.TAR.GZ"}},
      {"files\\gen\\*.t?t\0*.zip"s, {"A.TXT", "ABC.TXT", "README.TXT"}},  // a NUL ends it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(All(c.specification), c.names) << c.specification;
    EXPECT_EQ(status_, 18) << c.specification;
  }
}

// 3 is about the directory, 2 about the file: a path ending in a separator names an existing
// directory but no file, hence 2, while a file used as a directory is a missing path, hence 3.
TEST_F(SearchTest, StatusesOfFirstAndNextSearches) {
  struct Case {
    const char* specification;
    int first;
  } cases[] = {
      {"files\\gen\\readme.txt", 0},
      {"files\\gen\\README", 0},
      {"files\\gen\\readme.", 0},  // a trailing dot: no extension
      {"files\\gen\\missing.txt", 2},
      {"files\\gen\\*.exe", 2},
      {"files\\gen\\subdir.zip", 2},  // a directory is no file
      {"files\\gen\\", 2},
      {"files\\nothere\\*.*", 3},
      {"files\\nothere\\readme", 3},
      {"files\\gen\\readme\\x", 3},   // a file in the directory path
      {"C:\\files\\gen\\readme", 3},  // the host has no drives
      {"c:readme", 3},
  };
  for (const Case& c : cases) {
    int status = -1;
    FindFirst(status, c.specification, 0);
    EXPECT_EQ(status, c.first) << c.specification;
    // A search without wildcards finds one file; every search ends with 18.
    for (int k = 0; k < 2; ++k) {
      // Asked twice, because 18 must repeat, and also after a first search that failed with 2 or
      // 3.
      FindNext(status);
      EXPECT_EQ(status, 18) << c.specification;
    }
  }
}

TEST_F(SearchTest, ANewFirstSearchAbandonsTheOldOne) {
  int status = -1;
  FindFirst(status, "files\\gen\\*.zip", 0);
  ASSERT_EQ(status, 0);
  FindFirst(status, "files\\gen\\x.*", 0);
  ASSERT_EQ(status, 0);
  FindNext(status);
  EXPECT_EQ(status, 18);
  FindFirst(status, "files\\gen\\*.zip", 0);
  FindFirst(status, "files\\missing\\*.*", 0);
  EXPECT_EQ(status, 3);
  // A first search that fails abandons the old one too, or this would find FILE1.ZIP.
  FindNext(status);
  EXPECT_EQ(status, 18);
}

TEST_F(SearchTest, FindDataHoldTheFileAsItIsAtTheTimeOfTheSearch) {
  const fs::path file = "Files/Gen/grow.dat";
  Put("grow.dat", "12345");
  const timespec times[2] = {{649252801, 0}, {649252801, 0}};  // 1990-07-29 12:00:01 UTC
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  int status = -1;
  std::int64_t size = 0;
  FindFirst(status, "FILES\\GEN\\GROW.DAT", 0);
  ASSERT_EQ(status, 0);
  DtaSize(dta_, size);
  EXPECT_EQ(size, 5);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  DtaDate(dta_, y, mo, d);
  DtaTime(dta_, h, mi, s);
  EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s}), (std::vector<int>{1990, 7, 29, 12, 0, 0}));
  EXPECT_EQ(dta_[dta::kAttribute], dta::kArchive);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&dta_[dta::kName]), 9),
            std::string("GROW.DAT\0", 9));
  for (std::size_t at = dta::kName + 9; at < dta::kEnd; ++at) EXPECT_EQ(dta_[at], 0) << at;

  // Appending changes the file but not its directory, so figures remembered with the directory's
  // view would still say 5.
  std::ofstream(file, std::ios::app) << "678";  // the directory itself is unchanged
  FindFirst(status, "files\\gen\\grow.dat", 0);
  ASSERT_EQ(status, 0);
  DtaSize(dta_, size);
  EXPECT_EQ(size, 8);

  fs::remove(file);
  FindFirst(status, "files\\gen\\grow.dat", 0);
  EXPECT_EQ(status, 2);
}

TEST_F(SearchTest, LongNamesAndHugeSizesComeBackWhole) {
  const std::string long_name = "a-very-long-file-name.tar.gz";
  Put(long_name, "");
  fs::resize_file(fs::path("Files/Gen") / long_name, 5368709123);  // 5 GiB and 3 bytes, sparse

  int status = -1;
  FindFirst(status, "files\\gen\\A-VERY-LONG-FILE-NAME.TAR.GZ", 0);
  ASSERT_EQ(status, 0);
  Text name;
  std::int64_t size = 0;
  DtaName(dta_, name);
  DtaSize(dta_, size);
  EXPECT_EQ(name, "A-VERY-LONG-FILE-NAME.TAR.GZ");
  EXPECT_EQ(size, 5368709123);
  EXPECT_EQ(All("files\\gen\\*.gz"), (Names{"A-VERY-LONG-FILE-NAME.TAR.GZ", "SRC.TAR.GZ"}));

  // A copy of the find data outlives its search: then the bytes speak.
  FindFirst(status, "files\\gen\\a-very-long-file-name.tar.gz", 0);
  // The copy carries the same entry number, so it decodes whole until the next successful search.
  // Without wildcards in the specification, size and date were written before the copy was made;
  // after a wildcard search they would still be zero here.
  const DtaBuffer copy = dta_;
  FindFirst(status, "files\\gen\\readme", 0);
  DtaName(copy, name);
  DtaSize(copy, size);
  // The name field has room for 12 characters. The size field was capped at 0xFFFFFFFF, which read
  // as a signed number is -1.
  EXPECT_EQ(name, "A-VERY-LONG-");
  EXPECT_EQ(size, -1);
}

TEST_F(SearchTest, FilesMadeRightAfterASearchAreFound) {
  // Each round creates the file directly after a miss, and a directory view kept from that miss
  // must not answer the second search. With changes this close together, a view judged by a coarse
  // timestamp could pass as current.
  for (int k = 0; k < 20; ++k) {
    const std::string name = "new" + std::to_string(k) + ".txt";
    int status = -1;
    FindFirst(status, "files\\gen\\" + name, 0);
    EXPECT_EQ(status, 2) << name;
    Put(name, "x");
    FindFirst(status, "files\\gen\\" + name, 0);
    EXPECT_EQ(status, 0) << name;
  }
}

TEST_F(SearchTest, TheDirectoryPathIsFoundAgainWhenItChanges) {
  int status = -1;
  FindFirst(status, "files\\gen\\readme", 0);
  ASSERT_EQ(status, 0);
  // The specification fits both spellings, but on a case-sensitive host a path remembered from the
  // search before no longer exists.
  fs::rename("Files/Gen", "Files/GEN");
  FindFirst(status, "files\\gen\\readme", 0);
  EXPECT_EQ(status, 0);
  // A byte-equal directory now takes the name's place.
  fs::create_directory("Files/gen");
  FindFirst(status, "files\\gen\\readme", 0);
  // The exact spelling wins over GEN. The new directory is empty, so the path is found and the
  // file is not: 2 instead of 3.
  EXPECT_EQ(status, 2);
  fs::remove("Files/gen");
  fs::rename("Files/GEN", "elsewhere");
  FindFirst(status, "files\\gen\\readme", 0);
  EXPECT_EQ(status, 3);
}

TEST_F(SearchTest, RegisteredAreasAreNumberedInOrderOfRegistration) {
  DtaBuffer other{};
  int first_segment = 0, offset = -1;
  GetDta(first_segment, offset);
  // Buffers registered by earlier tests in the same process keep their numbers, so the exact value
  // is not fixed.
  EXPECT_GT(first_segment, 0);
  EXPECT_EQ(offset, 0);
  SetDta(other);
  int segment = 0;
  GetDta(segment, offset);
  EXPECT_NE(segment, first_segment);
  SetDta(dta_);
  GetDta(segment, offset);
  EXPECT_EQ(segment, first_segment);

  // A search fills the area registered at the time.
  int status = -1;
  SetDta(other);
  FindFirst(status, "files\\gen\\x.cc", 0);
  Text name;
  // `other` starts zeroed, so a search that filled dta_ instead would give an empty name here.
  DtaName(other, name);
  EXPECT_EQ(name, "X.CC");
}

}  // namespace
}  // namespace doskit
