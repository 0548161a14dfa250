// Run locks, interrupts and the leftovers of killed runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {
namespace {

namespace fs = std::filesystem;

class LocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qelt-locks-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Touch(const std::string& name) const { std::ofstream(dir_ + name) << "x"; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_;
};

TEST_F(LocksTest, ALockHeldKeepsOthersOutUntilReleased) {
  Touch("FILES.BBS");
  FileLock first, second;
  ASSERT_EQ(OpenLock(dir_ + "FILES.BBS", first), 0);
  ASSERT_EQ(OpenLock(dir_ + "FILES.BBS", second), 0);
  EXPECT_EQ(first.lock_path, dir_ + ".FILES.BBS.qelt-lock");
  EXPECT_TRUE(TryLock(first));
  EXPECT_FALSE(TryLock(second));
  ReleaseLock(first);
  EXPECT_TRUE(TryLock(second));
  ReleaseLock(second);
  // The lock file stays: removing it would let two runs lock two files.
  EXPECT_TRUE(fs::exists(dir_ + ".FILES.BBS.qelt-lock"));
}

TEST_F(LocksTest, TwoNamesOfOneFileShareTheirLock) {
  Touch("FILES.BBS");
  fs::create_symlink(dir_ + "FILES.BBS", dir_ + "other.bbs");
  FileLock direct, linked;
  ASSERT_EQ(OpenLock(dir_ + "FILES.BBS", direct), 0);
  ASSERT_EQ(OpenLock(dir_ + "other.bbs", linked), 0);
  EXPECT_EQ(direct.device, linked.device);
  EXPECT_EQ(direct.inode, linked.inode);
  ReleaseLock(direct);
  ReleaseLock(linked);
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
