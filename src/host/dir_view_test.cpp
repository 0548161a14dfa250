#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "support/scratch.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// A scratch directory, made the current directory for the test.
class DirViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories("Area/sub");
  }
  static void Touch(const std::string& path, const std::string& bytes = "x") {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static void SetTimeLongAgo(const char* dir) {
    const timespec times[2] = {{649252801, 5}, {649252801, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir, times, 0), 0);
  }
  // The view of a directory that can be read.
  static std::shared_ptr<const DirView> View(const std::string& dir) {
    DosError error = -1;
    std::shared_ptr<const DirView> view = ViewDirectory(dir, error);
    EXPECT_EQ(error, 0) << dir;
    return view;
  }
  static std::vector<std::string> NamesOf(const DirView& view, bool host_names = false) {
    std::vector<std::string> names;
    for (const DirEntry& e : view.entries) names.push_back(host_names ? e.host_name : e.name);
    return names;
  }

  support::ScratchDir scratch_{"view", support::ScratchDir::Enter::Yes};
  const fs::path root_ = scratch_.Path();
};

using Names = std::vector<std::string>;

TEST_F(DirViewTest, TheViewHoldsOrdinaryFilesUnderCapitalNamesInByteOrder) {
  for (const char* name : {"Area/readme.txt", "Area/README.TXT", "Area/ReadMe.txt", "Area/b-c.zip",
                           "Area/b.zip", "Area/.hidden", "Area/two words.txt", "Area/tab\tname",
                           "Area/\x7f"
                           "del.txt",
                           "Area/\xe9t\xe9.doc", "Area/long.name.tar.gz", "Area/back\\slash.zip",
                           "Area/co:lon.zip", "Area/b", "Area/longname.zip", "Area/longname.arj"}) {
    Touch(name);
  }
  fs::create_directory("Area/dir.zip");
  fs::create_symlink("b.zip", "Area/link.zip");            // to a file: found
  fs::create_symlink("sub", "Area/linkdir.zip");           // to a directory: not found
  fs::create_symlink("nowhere.zip", "Area/dangling.zip");  // to nothing: not found
  ASSERT_EQ(::mkfifo("Area/pipe.zip", 0644), 0);

  std::shared_ptr<const DirView> view = View("Area/");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->host_dir, "Area/");
  // Of README.TXT, ReadMe.txt and readme.txt only the first in byte order.
  // Names alike in their first eight bytes, and a name that begins another.
  // A name with a backslash or a colon is in the view; the area decides
  // whether it may list it.
  EXPECT_EQ(NamesOf(*view), (Names{"B", "B-C.ZIP", "B.ZIP", "BACK\\SLASH.ZIP", "CO:LON.ZIP",
                                   "LINK.ZIP", "LONG.NAME.TAR.GZ",
                                   "LONGNAME.ARJ", "LONGNAME.ZIP", "README.TXT",
                                   "\x7f"
                                   "DEL.TXT",
                                   "\xe9T\xe9.DOC"}));
  EXPECT_EQ(NamesOf(*view, true),
            (Names{"b", "b-c.zip", "b.zip", "back\\slash.zip", "co:lon.zip", "link.zip",
                   "long.name.tar.gz", "longname.arj",
                   "longname.zip", "README.TXT",
                   "\x7f"
                   "del.txt",
                   "\xe9t\xe9.doc"}));
  // Every name is found by its folded name, also among names that share
  // their first eight bytes; a name that only begins one, or runs past one,
  // is not.
  for (const std::string& name : NamesOf(*view)) {
    const DirEntry* entry = FindEntry(*view, name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->name, name);
  }
  for (const char* missing : {"LONGNAME", "LONGNAME.ZI", "LONGNAME.ZIPS", "LONGNAME.AAA", "A", "",
                              "readme.txt", "\xff"}) {
    EXPECT_EQ(FindEntry(*view, missing), nullptr) << missing;
  }
  for (const char* missing : {"Area/b.zip/", "Missing/"}) {
    DosError error = 0;
    EXPECT_FALSE(ViewDirectory(missing, error)) << missing;
    EXPECT_EQ(error, 76) << missing;
  }
}

TEST_F(DirViewTest, AViewIsKeptUntilTheDirectoryChanges) {
  Touch("Area/a.txt");
  SetTimeLongAgo("Area");  // a view read just after a change is read once more
  std::shared_ptr<const DirView> first = View("Area/");
  EXPECT_EQ(View("Area/"), first);  // nothing changed: not read again
  Touch("Area/a.txt", "longer");             // a file's contents are not the directory's
  EXPECT_EQ(View("Area/"), first);

  // The same directory by another name of it (the real path the lock's
  // sweep reads it by) is the same view.
  EXPECT_EQ(View(fs::absolute("Area").string() + "/"), first);

  Touch("Area/b.txt");
  std::shared_ptr<const DirView> second = View("Area/");
  EXPECT_EQ(NamesOf(*second), (Names{"A.TXT", "B.TXT"}));
  EXPECT_EQ(NamesOf(*first), (Names{"A.TXT"}));  // a view held stays as it was read

  // Small directories read one after another, as the sweep of the locks
  // reads every area's, are all still kept when the area pass comes to them.
  std::vector<std::shared_ptr<const DirView>> ahead;
  for (int i = 0; i < 12; ++i) {
    const std::string dir = "Many" + std::to_string(i);
    fs::create_directory(dir);
    Touch(dir + "/f.zip");
    SetTimeLongAgo(dir.c_str());
    ahead.push_back(View(dir + "/"));
  }
  for (std::size_t i = 0; i < ahead.size(); ++i) {
    EXPECT_EQ(View("Many" + std::to_string(i) + "/"), ahead[i]) << i;
  }
}

TEST_F(DirViewTest, AChangeThatKeepsTheTimeStampOfTheLastReadingIsSeen) {
  // A coarse clock gives changes close together one time stamp: here the
  // directory's time is set back to the same moment after each change.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const timespec times[2] = {now, now};
  ASSERT_EQ(::utimensat(AT_FDCWD, "Area", times, 0), 0);
  EXPECT_TRUE(NamesOf(*View("Area/")).empty());
  Touch("Area/new.txt");
  ASSERT_EQ(::utimensat(AT_FDCWD, "Area", times, 0), 0);
  EXPECT_EQ(NamesOf(*View("Area/")), (Names{"NEW.TXT"}));

  // Long after its time stamp the view is settled and kept.
  SetTimeLongAgo("Area");
  std::shared_ptr<const DirView> settled = View("Area/");
  EXPECT_EQ(View("Area/"), settled);
}

TEST_F(DirViewTest, ASnapshotAsksADirectoryOnceItIsSettled) {
  auto set_time = [](std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "Area", times, 0), 0);
  };
  auto names = [] { return NamesOf(*ViewDosDirectory("area/").view); };
  Touch("Area/a.txt");
  set_time(649252801);
  EXPECT_EQ(names(), (Names{"A.TXT"}));

  // A change made before the snapshot is seen; once the directory was found
  // current, it is taken as it stood for the rest of the snapshot.
  Touch("Area/b.txt");
  set_time(649252802);
  OpenDirectorySnapshot();
  EXPECT_EQ(names(), (Names{"A.TXT", "B.TXT"}));
  Touch("Area/c.txt");
  set_time(649252803);
  EXPECT_EQ(names(), (Names{"A.TXT", "B.TXT"}));
  CloseDirectorySnapshot();
  EXPECT_EQ(names(), (Names{"A.TXT", "B.TXT", "C.TXT"}));

  // A directory whose last change is too recent to be settled is asked at
  // every search, snapshot or not.
  OpenDirectorySnapshot();
  Touch("Area/d.txt");
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  set_time(now.tv_sec + 1);  // still a change in progress, not another clock
  EXPECT_EQ(names(), (Names{"A.TXT", "B.TXT", "C.TXT", "D.TXT"}));
  Touch("Area/e.txt");
  EXPECT_EQ(names(), (Names{"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"}));
  CloseDirectorySnapshot();
}

// The run's own lock files and temporary files, and a catalogue replaced by
// its new text, leave the names of a directory as they were: a view taken
// before them stays current and trusted, and one read just after them is
// trusted at once. A change of the names is still seen, and a directory
// that had changed just before is not trusted for the run's own change.
TEST_F(DirViewTest, TheRunsOwnChangesThatKeepTheNamesKeepAViewTrusted) {
  fs::create_directory("Fresh");
  for (const char* name : {"Area/a.txt", "Area/FILES.BBS", "Fresh/FILES.BBS"}) Touch(name);
  SetTimeLongAgo("Area");
  SetTimeLongAgo("Fresh");
  std::shared_ptr<const DirView> view = ViewDosDirectory("Area/").view;
  ASSERT_TRUE(view);
  ASSERT_EQ(KeptDosDirectory("Area/"), view);

  FileLock lock;
  ASSERT_EQ(OpenLock("Area/FILES.BBS", lock), 0);
  FileHandle out;
  std::string temp;
  ASSERT_EQ(OpenTemporaryBeside("Area/FILES.BBS", out, temp), 0);
  ASSERT_EQ(CloseFile(out), 0);
  ASSERT_EQ(ReplaceWith(temp, "Area/FILES.BBS"), 0);
  ASSERT_EQ(OpenTemporaryBeside("Area/FILES.BBS", out, temp), 0);
  ASSERT_EQ(CloseFile(out), 0);
  RemoveFile(temp);
  EXPECT_EQ(ViewDosDirectory("Area/").view, view);  // not read again
  EXPECT_EQ(KeptDosDirectory("Area/"), view);       // and trusted
  ReleaseLock(lock);

  FileLock fresh_lock;
  ASSERT_EQ(OpenLock("Fresh/FILES.BBS", fresh_lock), 0);
  ASSERT_TRUE(ViewDosDirectory("Fresh/").view);
  EXPECT_TRUE(KeptDosDirectory("Fresh/"));  // read just after the lock file was made
  ReleaseLock(fresh_lock);

  // A new name, also one the run renames into place, is a change.
  ASSERT_EQ(OpenTemporaryBeside("Fresh/NEW.TXT", out, temp), 0);
  ASSERT_EQ(CloseFile(out), 0);
  ASSERT_EQ(ReplaceWith(temp, "Fresh/NEW.TXT"), 0);
  EXPECT_EQ(NamesOf(*ViewDosDirectory("Fresh/").view), (Names{"FILES.BBS", "NEW.TXT"}));
  EXPECT_FALSE(KeptDosDirectory("Fresh/"));  // changed just now: asked again at each use

  // Just after a change by someone else, the run's own change trusts nothing.
  Touch("Area/b.txt");
  ASSERT_EQ(OpenLock("Area/FILES.BBS", lock), 0);
  EXPECT_EQ(NamesOf(*ViewDosDirectory("Area/").view), (Names{"A.TXT", "B.TXT", "FILES.BBS"}));
  EXPECT_FALSE(KeptDosDirectory("Area/"));
  ReleaseLock(lock);
}

TEST_F(DirViewTest, DosPathsResolveWithoutRegardToCaseAndFollowChanges) {
  Touch("Area/a.txt");
  struct Case {
    const char* dos;
    DosError error;
    const char* host_dir;
  } cases[] = {
      {"AREA\\", 0, "Area/"},
      {"area/", 0, "Area/"},
      {"area", 0, "Area/"},
      {"", 0, ""},
      {".\\AREA\\SUB\\..\\", 0, "./Area/sub/../"},
      {"AREA\\NONE\\", 76, nullptr},
      {"AREA\\A.TXT\\", 76, nullptr},
      {"C:\\AREA\\", 76, nullptr},
  };
  for (const Case& c : cases) {
    DosDirectory d = ViewDosDirectory(c.dos);
    EXPECT_EQ(d.error, c.error) << c.dos;
    if (c.host_dir == nullptr) {
      EXPECT_FALSE(d.view) << c.dos;
    } else {
      ASSERT_TRUE(d.view) << c.dos;
      EXPECT_EQ(d.view->host_dir, c.host_dir) << c.dos;
    }
  }
  fs::create_directory("AREA");  // now byte-equal for the first path
  EXPECT_EQ(ViewDosDirectory("AREA\\").view->host_dir, "AREA/");
  fs::remove("AREA");
  fs::rename("Area", "aREA");
  EXPECT_EQ(ViewDosDirectory("AREA\\").view->host_dir, "aREA/");
  fs::remove_all("aREA");
  EXPECT_EQ(ViewDosDirectory("AREA\\").error, 76);
}

TEST_F(DirViewTest, FileFactsAreReadAtTheTimeOfAsking) {
  Touch("Area/f.dat", "12345");
  std::shared_ptr<const DirView> view = View("Area/");
  ASSERT_EQ(view->entries.size(), 1u);
  const timespec times[2] = {{649252801, 0}, {649252801, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "Area/f.dat", times, 0), 0);
  FileFacts facts;
  ASSERT_EQ(StatFile(*view, view->entries[0], facts), 0);
  EXPECT_EQ(facts.size, 5);
  EXPECT_EQ(facts.modified, 649252801);
  fs::resize_file("Area/f.dat", 6000000000);
  ASSERT_EQ(StatFile(*view, view->entries[0], facts), 0);
  EXPECT_EQ(facts.size, 6000000000);
  fs::remove("Area/f.dat");
  fs::create_directory("Area/f.dat");
  EXPECT_EQ(StatFile(*view, view->entries[0], facts), 53) << "no longer a file";
  fs::remove("Area/f.dat");
  EXPECT_EQ(StatFile(*view, view->entries[0], facts), 53) << "gone";
}

// A directory that is there but cannot be read answers with the number of
// the failure, never as an empty or a missing directory; a file that cannot
// be looked at, never as a missing file. Permission bits do not hold for
// root: the checks run in a child as an unprivileged user (as the test's
// user when it is not root).
TEST_F(DirViewTest, ADirectoryThatCannotBeReadIsNeitherEmptyNorMissing) {
  Touch("Area/files.bbs");
  fs::create_directory("Locked");  // searchable, not listable
  Touch("Locked/files.bbs");
  fs::create_directory("Closed");  // listable, not searchable
  Touch("Closed/a.zip");
  std::shared_ptr<const DirView> closed = View("Closed/");
  ASSERT_EQ(closed->entries.size(), 1u);
  ASSERT_EQ(::chmod("Locked", 0311), 0);
  ASSERT_EQ(::chmod("Closed", 0644), 0);
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);  // reachable by the child's user
  if (::getuid() == 0) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // nobody, as Debian and most systems number it.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "cannot drop to nobody";
  }
  EXPECT_EXIT(
      {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
        DosError error = 0;
        bool ok = !ViewDirectory("Locked/", error) && error == 75;
        DosDirectory d = ViewDosDirectory("LOCKED\\");
        ok = ok && !d.view && d.error == 75;
        // A name in another case cannot be found in it; the name as stored is.
        ok = ok && ResolvePath("Locked\\FILES.BBS").error == 75;
        ResolvedPath stored = ResolvePath("Locked\\files.bbs");
        ok = ok && stored.error == 0 && stored.exists;
        ok = ok && ResolveDirectory("LOCKED\\").error == 0;  // found by folding in "."
        FileFacts facts;
        ok = ok && StatFile(*closed, closed->entries[0], facts) == 75;
        // Still readable as before.
        ok = ok && ViewDosDirectory("AREA\\").error == 0;
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  ::chmod("Locked", 0755);
  ::chmod("Closed", 0755);
}

TEST(NameKeyTest, KeysOrderAsTheNamesDo) {
  // Names shorter than the key, of eight bytes and longer, and bytes with the
  // top bit set, which order above every ASCII byte.
  const std::vector<std::string> names = {"",         "A",         "A.B",       "ABCDEFG",
                                          "ABCDEFGH", "ABCDEFGH.Z", "ABCDEFGI",  "B",
                                          "Z\x01",    "\x80",       "\xff\xffZZZZZZZ"};
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    EXPECT_LE(NameKey(names[i]), NameKey(names[i + 1])) << names[i] << " / " << names[i + 1];
  }
  EXPECT_EQ(NameKey("ABCDEFGH"), NameKey("ABCDEFGH.Z"));
  EXPECT_LT(NameKey("ABCDEFG"), NameKey("ABCDEFGH"));
  EXPECT_EQ(NameKey("ABCDEFGH") >> 56, std::uint64_t{'A'});
}

TEST(DiskSpaceTest, TheCurrentFileSystemIsDescribed) {
  DiskSpace space;
  ASSERT_TRUE(QueryDiskSpace(space));
  EXPECT_GT(space.block_size, 0u);
  EXPECT_GT(space.total_blocks, 0u);
  EXPECT_LE(space.free_blocks, space.total_blocks);
}

}  // namespace
}  // namespace host
