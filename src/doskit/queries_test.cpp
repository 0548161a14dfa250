/*
 * Checks path splitting, number parsing, disk geometry, the DOS version and the two directory
 * listings. The pure functions run through tables of input and expected result, with the input
 * streamed into failures to identify the row. The disk query is compared with FiguresOf applied to
 * the host's own answer, since real capacities differ by machine. The listing tests search a
 * scratch directory of small files and depend on state kept between calls: the registered transfer
 * area and the search in progress.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "doskit/doskit.h"
#include "doskit/query_figures.h"
#include "host/host.h"
#include "textio/textio.h"
#include "support/scratch.h"

namespace doskit {
namespace {

namespace fs = std::filesystem;
using textio::Text;

TEST(DirectoryPartTest, DropsTheLastComponentUpToItsBackslash) {
  struct Case {
    const char* path;
    const char* directory;
  } cases[] = {
      {"C:\\BBS\\FILES\\", "C:\\BBS\\"},
      {"C:\\BBS\\FILE.ZIP", "C:\\BBS\\"},
      {"C:\\BBS\\", "C:\\"},
      {"C:\\", ""},
      {"\\", ""},
      {"FILE.ZIP", ""},
      {"X", ""},
      {"\\A", "\\"},
      {"\\\\", "\\"},
      {"A\\B", "A\\"},
      {"C:FILE.ZIP", ""},
      {"FILES/GEN/FILE.ZIP", ""},  // only the backslash separates
      {"A\\B/C", "A\\"},
  };
  for (const Case& c : cases) {
    // The preset text shows that a path without a directory assigns an empty result instead of
    // leaving the argument alone.
    Text directory = "old";
    DirectoryPart(c.path, directory);
    EXPECT_EQ(directory, c.directory) << c.path;
  }
  Text directory;
  try {
    // An empty path makes the length handed to textio::Left -1, so this input ends in a fatal
    // error, not an empty directory.
    DirectoryPart("", directory);
    FAIL() << "no fatal error";
  } catch (const textio::FatalError& e) {
    EXPECT_EQ(e.number, textio::err::kIllegalFunctionCall);
    EXPECT_EQ(e.unit, "DOSKIT  ");
  }
}

// Halves are settled on the floor: -2.5 has floor -3 and fraction 0.5, and as -3 is odd it goes up
// to -2. An exponent without digits is dropped, so "1E+" reads as 1.
TEST(NameValueTest, TheNumberANameBeginsWithRoundedHalfToEven) {
  struct Case {
    const char* name;
    int value;
  } cases[] = {
      {"1.ZIP", 1},
      {"2.5", 2},
      {"3.5", 4},
      {"2.51", 3},
      {"-2.5", -2},
      {"-3.5", -4},
      {"+7", 7},
      {"0.5", 0},
      {"1.5", 2},
      {".5", 0},
      {"-.5", 0},
      {".75X", 1},
      {"123.ZIP", 123},
      {"007", 7},
      {"1.2.3", 1},
      {"5-2", 5},
      {"1E3", 1000},
      {"1D2.ZIP", 100},
      {"25E-1", 2},
      {"35e-1", 4},
      {"1E", 1},
      {"1E+", 1},
      {"12E-X", 12},
      {"ABC.TXT", 0},
      {"", 0},
      {"-", 0},
      {".", 0},
      {"0X1F", 0},
      {"32767.4", 32767},
      {"32767.5", 32767},
      {"99999", 32767},
      {"-32768.5", -32768},
      {"-99999", -32768},
      {"1E999", 32767},
      {"-1E999", -32768},
      {"1E-999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(NameValue(c.name), c.value) << c.name;
}

// The cluster doubles from 512 bytes until it covers a block and the count fits. For 4,096,000,000
// bytes, 65536 would give 62500 clusters, so 131072 is taken: 31250 clusters of 256 sectors. Past
// 16384 sectors per cluster, the sector size grows instead.
TEST(DiskFigureTest, FreeBytesComeOutToTheClusterWithin16BitCounts) {
  constexpr std::uint64_t kGiB = 1ull << 30;
  struct Case {
    host::DiskSpace space;  // block size, total, free
    DiskFigures figures;    // total clusters, bytes per sector, free clusters, sectors per cluster
  } cases[] = {
      {{512, 10, 3}, {10, 512, 3, 1}},
      {{1024, 100, 40}, {100, 512, 40, 2}},
      {{1000, 1000, 500}, {976, 512, 488, 2}},             // blocks that are not sectors
      {{4096, 1000000, 250000}, {31250, 512, 7812, 256}},  // about 4 GB
      {{4096, 255 * kGiB / 4096, 1}, {32640, 512, 0, 16384}},
      {{4096, 1024 * kGiB / 4096, 512 * kGiB / 4096}, {16384, 4096, 8192, 16384}},
      {{4096, 32768 * kGiB / 4096, 32768 * kGiB / 4096}, {32767, 16384, 32767, 16384}},
      {{4096, 0, 0}, {0, 512, 0, 8}},
  };
  for (const Case& c : cases) {
    const DiskFigures f = FiguresOf(c.space);
    const std::uint64_t total = c.space.total_blocks * c.space.block_size;
    EXPECT_EQ(f.total_clusters, c.figures.total_clusters) << total;
    EXPECT_EQ(f.bytes_per_sector, c.figures.bytes_per_sector) << total;
    EXPECT_EQ(f.free_clusters, c.figures.free_clusters) << total;
    EXPECT_EQ(f.sectors_per_cluster, c.figures.sectors_per_cluster) << total;
  }
}

TEST(DiskFreeTest, EveryDriveTextNamesTheCurrentFileSystem) {
  host::DiskSpace space;
  ASSERT_TRUE(host::QueryDiskSpace(space));
  const DiskFigures expected = FiguresOf(space);
  for (const char* drive : {"C", "c", "", "C:", "CD", "Z", "?"}) {
    // DiskFree leaves its arguments untouched when it gives up, so -1 would expose a drive text
    // that was turned down.
    int total = -1, bytes = -1, free = -1, sectors = -1;
    DiskFree(drive, total, bytes, free, sectors);
    EXPECT_EQ(total, expected.total_clusters) << drive;
    EXPECT_EQ(bytes, expected.bytes_per_sector) << drive;
    EXPECT_EQ(free, expected.free_clusters) << drive;
    EXPECT_EQ(sectors, expected.sectors_per_cluster) << drive;
  }
  int major = 0, minor = -1;
  DosVersion(major, minor);
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 0);
}

class DirListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"1.zip", "2.5", "3.5", "123.zip", "abc.txt"}) {
      std::ofstream(root_ / name) << "x";
    }
  }

  support::ScratchDir scratch_{"dirlist"};
  const fs::path root_ = scratch_.Path();
  // Built from scratch_, which must therefore be declared first. The closing slash makes FindFirst
  // take what follows as the pattern.
  const std::string dir_ = scratch_.Dir() + "/";
};

TEST_F(DirListTest, NamesAreStoredBehindTheCountInSearchOrder) {
  std::vector<Text> list = {"0", "1", "2", "3", "4", "5"};
  // The count is the last index in use, so the first match lands at 6.
  int count = 5;
  DirNames(list, count, dir_ + "?.*");
  EXPECT_EQ(count, 8);
  EXPECT_EQ(list, (std::vector<Text>{"0", "1", "2", "3", "4", "5", "1.ZIP", "2.5", "3.5"}));

  // Neither a pattern without matches nor a missing directory is an error here: the first search
  // status is nonzero and nothing is stored.
  DirNames(list, count, dir_ + "*.exe");
  DirNames(list, count, dir_ + "missing\\*.*");
  EXPECT_EQ(count, 8);
  EXPECT_EQ(list.size(), 9u);

  count = 1;  // a list longer than needed keeps its size
  DirNames(list, count, dir_ + "abc.txt");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(list[2], "ABC.TXT");
  EXPECT_EQ(list.size(), 9u);
}

TEST_F(DirListTest, NumbersAreTheValuesTheNamesBeginWith) {
  std::vector<std::int16_t> list(1, -1);
  int count = 0;
  DirNumbers(list, count, dir_ + "*.*");
  EXPECT_EQ(count, 5);
  // Index 0 keeps its -1 because storing starts at count + 1. Names come in character order, which
  // puts 123.ZIP before 2.5.
  EXPECT_EQ(list, (std::vector<std::int16_t>{-1, 1, 123, 2, 4, 0}));
}

TEST_F(DirListTest, TheListingsLeaveTheirOwnAreaRegistered) {
  DtaBuffer mine{};
  SetDta(mine);
  int mine_segment = 0, offset = 0;
  GetDta(mine_segment, offset);
  std::vector<Text> list(1);
  int count = 0;
  DirNames(list, count, dir_ + "*.*");
  int segment = 0;
  GetDta(segment, offset);
  // Segments number the areas by first registration, so the values depend on earlier tests and
  // only their difference is checked.
  EXPECT_NE(segment, mine_segment);

  int status = -1;
  FindFirst(status, dir_ + "abc.txt", 0);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(mine, DtaBuffer{});  // the caller's buffer is not written
}

}  // namespace
}  // namespace doskit
