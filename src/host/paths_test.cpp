/*
 * Checks how names written the DOS way are turned into host paths, and which names are refused.
 * The path tests share a fixture that builds a small tree in a scratch directory and makes it
 * current, so both the names asked for and the paths expected are relative to it. They need a host
 * file system that tells upper from lower case, since two entries differ only in that. The check
 * of refused characters touches no files and runs without the fixture.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/host.h"
#include "support/scratch.h"

namespace host {
namespace {

// A scratch tree, made the current directory for the test.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir("Files", 0755);
    ::mkdir("Files/gen", 0755);
    Touch("Files/gen/readme.txt");
    // Equal to readme.txt only in its first ten bytes, so a match on a prefix would show up.
    Touch("Files/gen/README.TXT.bak");
    // With case folded this equals mixed.zip; 'M' (0x4D) sorts before 'm' (0x6D), so MIXED.ZIP,
    // equal to neither byte for byte, gives this one.
    Touch("Files/gen/Mixed.Zip");
    Touch("Files/gen/mixed.zip");
    Touch("plain");
  }
  static void Touch(const char* p) { std::ofstream(p) << "x"; }

  support::ScratchDir scratch_{"paths", support::ScratchDir::Enter::Yes};
  const std::string root_ = scratch_.Dir();
};

TEST_F(PathsTest, ComponentsResolveWithoutRegardToCase) {
  struct Case {
    const char* dos;
    const char* host;
    bool exists;
  } cases[] = {
      {"files\\GEN\\README.TXT", "Files/gen/readme.txt", true},
      {"FILES/gen/readme.txt", "Files/gen/readme.txt", true},
      {"files\\\\gen\\mixed.zip", "Files/gen/mixed.zip", true},  // byte-equal wins
      {"files\\gen\\MIXED.ZIP", "Files/gen/Mixed.Zip", true},    // first in byte order
      {"files\\gen\\new.txt", "Files/gen/new.txt", false},       // created as written
      {"files\\.\\gen\\..\\gen\\Readme.txt", "Files/./gen/../gen/readme.txt", true},
      {"PLAIN", "plain", true},
  };
  for (const Case& c : cases) {
    ResolvedPath r = ResolvePath(c.dos);
    EXPECT_EQ(r.error, 0) << c.dos;
    EXPECT_EQ(r.host_path, c.host) << c.dos;
    EXPECT_EQ(r.exists, c.exists) << c.dos;
  }
}

// The walk of a file's directories is kept; a file not found in the
// directory it gave is looked for again along a new walk.
TEST_F(PathsTest, AKeptWalkIsMadeAgainWhenTheFileIsNotThere) {
  const timespec long_ago[2] = {{649252801, 0}, {649252801, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, ".", long_ago, 0), 0);  // settled: the walk is kept
  EXPECT_EQ(ResolvePath("files\\gen\\readme.txt").host_path, "Files/gen/readme.txt");
  // This changes the time stamp of Files, not of the current directory set above.
  ASSERT_EQ(::rename("Files/gen", "Files/GEN"), 0);
  ResolvedPath again = ResolvePath("files\\gen\\readme.txt");
  EXPECT_EQ(again.host_path, "Files/GEN/readme.txt");
  EXPECT_TRUE(again.exists);
  ASSERT_EQ(::rename("Files/GEN", "Files/gen"), 0);
}

TEST_F(PathsTest, MissingDirectoriesAndDrivesArePathNotFound) {
  EXPECT_EQ(ResolvePath("nodir\\x.txt").error, 76);
  EXPECT_EQ(ResolvePath("plain\\x.txt").error, 76);  // a file used as a directory
  EXPECT_EQ(ResolvePath("C:\\x.txt").error, 76);
  EXPECT_EQ(ResolveDirectory("c:files\\").error, 76);
  EXPECT_EQ(ResolveDirectory("files\\nothere\\").error, 76);
  EXPECT_EQ(ResolveDirectory("FILES\\GEN\\").host_path, "Files/gen/");
  // The last component is walked as a directory too, and the walk ends each one with '/', so both
  // spellings give the same prefix.
  EXPECT_EQ(ResolveDirectory("FILES\\GEN").host_path, "Files/gen/");
  EXPECT_EQ(ResolveDirectory("").host_path, "");
}

TEST(DosNames, RefusedCharacters) {
  // A colon passes only as the second character after a letter: "ab:c" has it third, ":ab" first.
  for (const char* bad : {"a\"b", "a+b", "a,b", "a;b", "a<b", "a=b", "a>b", "a[b", "a]b", "a|b",
                          "a*", "a?", "ab:c", ":ab", "a\tb"}) {
    EXPECT_FALSE(IsValidDosName(bad)) << bad;
  }
  for (const char* good : {"C:\\BBS\\AVAIL.TXT", "files/gen/x.txt", "long name.text", "a.b.c",
                           "~$!#%&'()-@^_`{}"}) {
    EXPECT_TRUE(IsValidDosName(good)) << good;
  }
}

}  // namespace
}  // namespace host
