#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qelt-files-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    std::filesystem::create_directory("dir");
    std::ofstream("dir/target.txt") << "old";
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(root_);
  }
  static std::string Get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static unsigned Mode(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  std::filesystem::path root_;
  std::filesystem::path old_;
};

TEST_F(FilesTest, OpenFailuresAreDosNumbers) {
  struct Case {
    const char* what;
    DosError (*open)(const std::string&, FileHandle&);
    const char* path;
    DosError want;
  } cases[] = {
      {"input, missing file", OpenForInput, "dir/none.txt", 53},
      {"input, missing directory", OpenForInput, "none/x.txt", 76},
      {"output, missing directory", OpenForOutput, "none/x.txt", 76},
      {"append, missing directory", OpenForAppend, "none/x.txt", 76},
      {"input, a directory", OpenForInput, "dir", 75},
      {"output, a directory", OpenForOutput, "dir", 75},
      {"append, a directory", OpenForAppend, "dir", 75},
      {"input, a file", OpenForInput, "dir/target.txt", 0},
  };
  for (const Case& c : cases) {
    FileHandle handle;
    EXPECT_EQ(c.open(c.path, handle), c.want) << c.what;
    EXPECT_EQ(handle.fd >= 0, c.want == 0) << c.what;
    EXPECT_EQ(CloseFile(handle), 0);
  }
}

TEST_F(FilesTest, ErrnoBecomesTheDosNumber) {
  struct Case {
    int error;
    Operation operation;
    DosError want;
  } cases[] = {
      {0, Operation::Read, 0},
      {ENOENT, Operation::OpenInput, 53},
      {ENOENT, Operation::OpenOutput, 76},
      {ENOTDIR, Operation::OpenInput, 76},
      {EACCES, Operation::OpenAppend, 75},
      {EISDIR, Operation::OpenOutput, 75},
      {EROFS, Operation::OpenOutput, 70},
      {EMFILE, Operation::OpenOutput, 67},
      {ENOSPC, Operation::OpenOutput, 67},  // no room for the new file's entry
      {EDQUOT, Operation::OpenOutput, 67},
      {ENOSPC, Operation::Write, 61},
      {EDQUOT, Operation::Write, 61},
      {EFBIG, Operation::Write, 61},
      {EIO, Operation::Read, 57},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.error, c.operation), c.want) << c.error;
  }
}

// Writes wait in the host's disk buffers: the refusal comes when they reach
// the disk, at the latest when the file is synced or closed, and what was
// refused is dropped.
TEST_F(FilesTest, AWriteTheDiskRefusesIsDiskFull) {
  FileHandle handle;
  ASSERT_EQ(OpenForOutput("/dev/full", handle), 0);
  EXPECT_EQ(WriteFile(handle, "abc", 3), 0) << "pending";
  EXPECT_EQ(SyncFile(handle), 61);
  EXPECT_EQ(SyncFile(handle), 0) << "a device has nothing to sync";
  EXPECT_EQ(WriteFile(handle, "abc", 3), 0);
  EXPECT_EQ(CloseFile(handle), 61);

  ASSERT_EQ(OpenForOutput("/dev/full", handle), 0);
  const std::string block(64 * 1024, 'x');
  EXPECT_EQ(WriteFile(handle, block.data(), block.size()), 61) << "a whole block goes at once";
  EXPECT_EQ(CloseFile(handle), 0);
}

// A write the host refuses by a signal (a pipe nobody reads any more, a file
// beyond the size this process may write) is an error number like any
// other, so that the run still ends in order and closes its files. Exits 0
// when both came back as DOS numbers and the console survived a closed pipe
// too; a signal ends the process instead.
[[noreturn]] void WriteWhereSignalsWouldStrike() {
  IgnoreWriteSignals();  // as main does
  int ends[2];
  if (::pipe(ends) != 0) std::_Exit(2);
  ::close(ends[0]);
  ConsoleAttach(ends[1], ConsoleDrive::RowModel);
  ConsoleWrite("lost");
  ConsoleLineEnd();
  FileHandle pipe{ends[1]};
  DosError broken = WriteFile(pipe, "abc", 3);
  if (broken == 0) broken = CloseFile(pipe);

  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = 4;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
  FileHandle file;
  if (OpenForOutput("big.txt", file) != 0) std::_Exit(2);
  DosError big = WriteFile(file, "too long", 8);
  if (big == 0) big = CloseFile(file);
  std::_Exit(broken == 57 && big == 61 ? 0 : 1);
}

TEST_F(FilesTest, WritesRefusedByASignalAreErrorNumbers) {
  EXPECT_EXIT(WriteWhereSignalsWouldStrike(), ::testing::ExitedWithCode(0), "");
}

TEST_F(FilesTest, ReadSeekTruncateAndSize) {
  FileHandle handle;
  ASSERT_EQ(OpenForAppend("dir/target.txt", handle), 0);
  ASSERT_EQ(SeekTo(handle, 3), 0);
  ASSERT_EQ(WriteFile(handle, "-new", 4), 0);
  std::int64_t size = 0;
  ASSERT_EQ(FileSize(handle, size), 0);
  EXPECT_EQ(size, 7);
  ASSERT_EQ(Truncate(handle, 5), 0);
  ASSERT_EQ(SeekTo(handle, 0), 0);
  char buffer[16];
  std::size_t got = 0;
  ASSERT_EQ(ReadFile(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "old-n");
  ASSERT_EQ(ReadFile(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u) << "the end reads as nothing";
  EXPECT_EQ(CloseFile(handle), 0);
}

TEST_F(FilesTest, TemporaryFileTakesThePlaceOfTheTarget) {
  ::chmod("dir/target.txt", 0604);
  FileHandle handle;
  std::string temp;
  ASSERT_EQ(OpenTemporaryBeside("dir/target.txt", handle, temp), 0);
  EXPECT_EQ(std::filesystem::path(temp).parent_path(), "dir");
  EXPECT_EQ(std::filesystem::path(temp).filename().string()[0], '.') << "hidden from the DOS view";
  EXPECT_EQ(Mode(temp), 0604u);
  ASSERT_EQ(WriteFile(handle, "new", 3), 0);
  ASSERT_EQ(SyncFile(handle), 0);
  ASSERT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(Get("dir/target.txt"), "old");
  ASSERT_EQ(ReplaceWith(temp, "dir/target.txt"), 0);
  EXPECT_EQ(Get("dir/target.txt"), "new");
  EXPECT_EQ(Mode("dir/target.txt"), 0604u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("dir"), {}), 1);
}

TEST_F(FilesTest, TemporaryFileForANewTargetFollowsTheUmask) {
  mode_t old_mask = ::umask(027);
  FileHandle handle;
  std::string temp;
  DosError error = OpenTemporaryBeside("new.txt", handle, temp);
  ::umask(old_mask);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(std::filesystem::path(temp).parent_path(), "");
  EXPECT_EQ(Mode(temp), 0640u);
  CloseFile(handle);
  RemoveFile(temp);
  EXPECT_FALSE(std::filesystem::exists(temp));

  EXPECT_EQ(OpenTemporaryBeside("dir", handle, temp), 75) << "a directory is no target";
  EXPECT_EQ(OpenTemporaryBeside("none/x.txt", handle, temp), 76);
}

}  // namespace
}  // namespace host
