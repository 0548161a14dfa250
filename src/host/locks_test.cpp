// Run locks, interrupts and the leftovers of killed runs.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "support/scratch.h"

namespace host {
namespace {

namespace fs = std::filesystem;

class LocksTest : public ::testing::Test {
 protected:
  void Touch(const std::string& name) const { std::ofstream(dir_ + name) << "x"; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  support::ScratchDir scratch_{"locks"};
  const std::string dir_ = scratch_.Dir() + "/";
};

// The lock is the directory's own: nothing is made for it, and the
// directory is as it was, time stamp and all, while and after it is held.
TEST_F(LocksTest, ALockHeldKeepsOthersOutAndLeavesNothing) {
  Touch("FILES.BBS");
  struct stat before;
  ASSERT_EQ(::stat(dir_.c_str(), &before), 0);
  FileLock first, second;
  ASSERT_EQ(OpenLock(dir_ + "FILES.BBS", first), 0);
  ASSERT_EQ(OpenLock(dir_ + "FILES.BBS", second), 0);
  bool held = false;
  ASSERT_EQ(TryLock(first, held), 0);
  EXPECT_TRUE(held);
  ASSERT_EQ(TryLock(second, held), 0);
  EXPECT_FALSE(held);
  EXPECT_EQ(Names(), std::vector<std::string>{"FILES.BBS"});
  ReleaseLock(first);
  ASSERT_EQ(TryLock(second, held), 0);
  EXPECT_TRUE(held);
  ReleaseLock(second);
  struct stat after;
  ASSERT_EQ(::stat(dir_.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(Names(), std::vector<std::string>{"FILES.BBS"});
}

// Files of one directory, and a link to a file elsewhere, are locked by the
// directory that really holds them; a missing directory has no lock.
TEST_F(LocksTest, TheLockIsTheRealDirectorys) {
  fs::create_directory(dir_ + "real");
  Touch("real/FILES.BBS");
  Touch("FILES.BBS");
  fs::create_symlink(dir_ + "real/FILES.BBS", dir_ + "linked.bbs");
  FileLock catalogue, listing, linked, real;
  ASSERT_EQ(OpenLock(dir_ + "FILES.BBS", catalogue), 0);
  ASSERT_EQ(OpenLock(dir_ + "ALL.TXT", listing), 0);
  ASSERT_EQ(OpenLock(dir_ + "linked.bbs", linked), 0);
  ASSERT_EQ(OpenLock(dir_ + "real/FILES.BBS", real), 0);
  EXPECT_EQ(catalogue.inode, listing.inode);
  EXPECT_EQ(linked.inode, real.inode);
  EXPECT_NE(linked.inode, catalogue.inode);
  for (FileLock* l : {&catalogue, &listing, &linked, &real}) ReleaseLock(*l);
  FileLock missing;
  EXPECT_EQ(OpenLock(dir_ + "gone/FILES.BBS", missing), dos::kPathNotFound);
  EXPECT_EQ(missing.fd, -1);
}

TEST_F(LocksTest, OnlyTheTargetsOwnLeftoversAreRemoved) {
  const std::string pattern = TemporaryPattern(dir_ + "FILES.BBS");
  EXPECT_EQ(pattern, dir_ + ".FILES.BBS.qelt-XXXXXX");
  for (const char* name : {".FILES.BBS.qelt-a1B2c3", ".FILES.BBS.qelt-zzzzzz",
                           ".FILES.BBS.qelt-lock", ".FILES.BBS.qelt-toolong", ".ALL.TXT.qelt-a1B2c3",
                           "FILES.BBS.qelt-a1B2c3", "FILES.BBS"}) {
    Touch(name);
  }
  EXPECT_EQ(RemoveStaleTemporaries(dir_ + "FILES.BBS"), 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{".ALL.TXT.qelt-a1B2c3", ".FILES.BBS.qelt-lock",
                                               ".FILES.BBS.qelt-toolong", "FILES.BBS",
                                               "FILES.BBS.qelt-a1B2c3"}));
}

// A name of 255 bytes, the longest a directory takes, still gets temporary
// names that fit, told apart from another long name with the same start.
TEST_F(LocksTest, TemporaryNamesOfLongNamesFit) {
  const std::string name(255, 'a');
  const std::string other = std::string(254, 'a') + "b";
  const std::string pattern = TemporaryPattern(dir_ + name);
  ASSERT_EQ(pattern.substr(0, dir_.size()), dir_);
  EXPECT_EQ(pattern.size() - dir_.size(), 255u);
  EXPECT_NE(TemporaryPattern(dir_ + other), pattern);
  EXPECT_EQ(TemporaryPattern(dir_ + std::string(242, 'a')).size() - dir_.size(), 255u);
  std::string leftover = pattern;
  ASSERT_GE(::close(::mkstemp(leftover.data())), 0);
  std::string not_ours = TemporaryPattern(dir_ + other);
  ASSERT_GE(::close(::mkstemp(not_ours.data())), 0);
  EXPECT_EQ(RemoveStaleTemporaries(dir_ + name), 1);
  EXPECT_EQ(Names().size(), 1u);
}

// A listing's backup is a second name of its file, hidden and of its
// temporary files' form (a 255-byte name too), so that a killed run's backup
// is swept as its temporary files are.
TEST_F(LocksTest, BackupLinksAreSweptAsTemporaries) {
  for (const std::string& name : {std::string("ALL.TXT"), std::string(255, 'a')}) {
    Touch(name);
    std::string first, second;
    ASSERT_EQ(LinkBeside(dir_ + name, first), 0) << name.size();
    ASSERT_EQ(LinkBeside(dir_ + name, second), 0) << "a name taken is passed over";
    EXPECT_NE(first, second);
    struct stat a, b;
    ASSERT_EQ(::stat((dir_ + name).c_str(), &a), 0);
    ASSERT_EQ(::stat(first.c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(first.size() - dir_.size(), TemporaryPattern(dir_ + name).size() - dir_.size());
    EXPECT_EQ(RemoveStaleTemporaries(dir_ + name), 2);
    EXPECT_EQ(Names(), std::vector<std::string>{name});
    fs::remove(dir_ + name);
  }
  std::string none;
  EXPECT_EQ(LinkBeside(dir_ + "GONE.TXT", none), dos::kFileNotFound);
  EXPECT_TRUE(Names().empty());
}

TEST(InterruptsTest, TheFirstSignalIsKeptAndTheProcessGoesOn) {
  CatchInterrupts();
  ForgetInterrupt();
  EXPECT_EQ(InterruptSignal(), 0);
  std::raise(SIGHUP);
  std::raise(SIGTERM);
  EXPECT_EQ(InterruptSignal(), SIGHUP);
  ForgetInterrupt();
  std::raise(SIGINT);
  EXPECT_EQ(InterruptSignal(), SIGINT);
  ForgetInterrupt();
  EXPECT_EQ(SignalName(SIGTERM), "SIGTERM");
  EXPECT_EQ(SignalName(SIGUSR1), "signal " + std::to_string(SIGUSR1));
}

}  // namespace
}  // namespace host
