#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/test_disk_full.h"
#include "support/scratch.h"

namespace host {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory("dir");
    std::ofstream("dir/target.txt") << "old";
  }
  static std::string Get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static unsigned Mode(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  support::ScratchDir scratch_{"files", support::ScratchDir::Enter::Yes};
  const std::filesystem::path root_ = scratch_.Path();
};

// Only a regular file is opened as a file, and no open waits on what stands
// there instead: a pipe, a device, a socket or a directory is refused as an
// access error (the alarm ends the test, should an open wait). Only an input
// open that takes any file, as the configuration's does, reads a pipe or a
// device.
TEST_F(FilesTest, OpenFailuresAreDosNumbers) {
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "sock");
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string pipe = "/proc/self/fd/" + std::to_string(ends[0]);
  const std::string pipe_in = "/proc/self/fd/" + std::to_string(ends[1]);

  using Open = DosError (*)(const std::string&, FileHandle&);
  const Open input = [](const std::string& p, FileHandle& h) { return OpenForInput(p, h); };
  const Open any = [](const std::string& p, FileHandle& h) {
    return OpenForInput(p, h, Accept::AnyFile);
  };
  const Open replace = [](const std::string& p, FileHandle& h) {
    std::string temp;
    const DosError error = OpenTemporaryBeside(p, h, temp);
    if (error == 0) ::unlink(temp.c_str());
    return error;
  };
  struct Case {
    const char* what;
    Open open;
    std::string path;
    DosError want;
  } cases[] = {
      {"input, missing file", input, "dir/none.txt", 53},
      {"input, missing directory", input, "none/x.txt", 76},
      {"output, missing directory", OpenForOutput, "none/x.txt", 76},
      {"append, missing directory", OpenForAppend, "none/x.txt", 76},
      {"input, a directory", input, "dir", 75},
      {"output, a directory", OpenForOutput, "dir", 75},
      {"append, a directory", OpenForAppend, "dir", 75},
      {"input, a file", input, "dir/target.txt", 0},
      {"input, a pipe nobody writes", input, "fifo", 75},
      {"output, a pipe nobody reads", OpenForOutput, "fifo", 75},
      {"append, a pipe", OpenForAppend, "fifo", 75},
      {"replacement, a pipe", replace, "fifo", 75},
      {"input, a device", input, "/dev/null", 75},
      {"output, a device", OpenForOutput, "/dev/null", 75},
      {"output, a pipe that is read", OpenForOutput, pipe_in, 75},
      {"append, a device", OpenForAppend, "/dev/zero", 75},
      {"replacement, a device", replace, "/dev/null", 75},
      {"input, a socket", input, "sock", 75},
      {"output, a socket", OpenForOutput, "sock", 75},
      {"input, an open pipe", input, pipe, 75},
      {"any input, an open pipe", any, pipe, 0},
      {"any input, a device", any, "/dev/null", 0},
      {"any input, a directory", any, "dir", 75},
  };
  ::alarm(10);
  for (const Case& c : cases) {
    FileHandle handle;
    EXPECT_EQ(c.open(c.path, handle), c.want) << c.what;
    EXPECT_EQ(handle.fd >= 0, c.want == 0) << c.what;
    EXPECT_EQ(CloseFile(handle), 0);
  }
  ::alarm(0);
  ::close(ends[0]);
  ::close(ends[1]);
  ::close(sock);
  struct stat st;
  ASSERT_EQ(::stat("fifo", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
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
      // A directory, or a file in it, that could not be read or looked at.
      {EACCES, Operation::Search, 75},
      {EPERM, Operation::Search, 75},
      {EIO, Operation::Search, 57},
      {ENOMEM, Operation::Search, 57},
      {EMFILE, Operation::Search, 57},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.error, c.operation), c.want) << c.error;
  }
}

// Writes wait in the host's disk buffers: the refusal comes when they reach
// the disk, at the latest when the file is synced or closed, and what was
// refused is dropped.
TEST_F(FilesTest, AWriteTheDiskRefusesIsDiskFull) {
  fixtures::DiskFullBeyond full(0);
  FileHandle handle;
  ASSERT_EQ(OpenForOutput("full.txt", handle), 0);
  EXPECT_EQ(WriteFile(handle, "abc", 3), 0) << "pending";
  EXPECT_EQ(SyncFile(handle), 61);
  EXPECT_EQ(SyncFile(handle), 0) << "what was refused is dropped";
  EXPECT_EQ(WriteFile(handle, "abc", 3), 0);
  EXPECT_EQ(CloseFile(handle), 61);

  ASSERT_EQ(OpenForOutput("full2.txt", handle), 0);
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

// A sync behind the run: the bytes waiting in the host's buffers are in the
// file when StartSync returns, and AwaitSync answers for the file; a file
// that was never handed over is synced there and then, not waited for.
TEST_F(FilesTest, ASyncBehindTheRunHasTheWholeFile) {
  FileHandle first;
  FileHandle second;
  std::string first_temp;
  std::string second_temp;
  ASSERT_EQ(OpenTemporaryBeside("dir/target.txt", first, first_temp), 0);
  ASSERT_EQ(OpenTemporaryBeside("dir/other.txt", second, second_temp), 0);
  ASSERT_EQ(WriteFile(first, "new", 3), 0);
  ASSERT_EQ(WriteFile(second, "other", 5), 0);
  ASSERT_EQ(StartSync(first), 0);
  ASSERT_EQ(StartSync(second), 0);
  EXPECT_EQ(Get(first_temp), "new");
  EXPECT_EQ(AwaitSync(second), 0);
  EXPECT_EQ(AwaitSync(first), 0);
  EXPECT_EQ(AwaitSync(first), 0) << "not handed over again: synced at once";
  ASSERT_EQ(CloseFile(first), 0);
  ASSERT_EQ(CloseFile(second), 0);
  EXPECT_EQ(Get(second_temp), "other");
}

// Writes given up on a handle that holds no file (a temporary file that could
// not be made) leave every other file's waiting bytes alone.
TEST_F(FilesTest, DiscardingNoFileKeepsTheOthersWrites) {
  FileHandle handle;
  ASSERT_EQ(OpenForOutput("dir/written.txt", handle), 0);
  ASSERT_EQ(WriteFile(handle, "kept", 4), 0);
  DiscardWrites(FileHandle{});
  ASSERT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(Get("dir/written.txt"), "kept");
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

// A file whose mode has no write bit is never written: not by an output or
// an append open, not by a replacement, whoever runs (root too); a file with
// a write bit is, and the test tells the two apart through a symbolic link.
TEST_F(FilesTest, AReadOnlyFileIsNeverWritten) {
  std::ofstream("dir/ro.txt") << "kept";
  ::chmod("dir/ro.txt", 0444);
  ASSERT_EQ(::symlink("ro.txt", "dir/link.txt"), 0);
  std::ofstream("dir/wo.txt") << "x";
  ::chmod("dir/wo.txt", 0200);
  EXPECT_TRUE(IsReadOnlyFile("dir/ro.txt"));
  EXPECT_TRUE(IsReadOnlyFile("dir/link.txt"));
  EXPECT_FALSE(IsReadOnlyFile("dir/wo.txt")) << "a write bit, if no read bit";
  EXPECT_FALSE(IsReadOnlyFile("dir/target.txt"));
  EXPECT_FALSE(IsReadOnlyFile("dir/none.txt"));
  EXPECT_FALSE(IsReadOnlyFile("dir")) << "a directory is no file";

  for (const char* name : {"dir/ro.txt", "dir/link.txt"}) {
    FileHandle handle;
    std::string temp;
    EXPECT_EQ(OpenForOutput(name, handle), 75) << name;
    EXPECT_EQ(OpenForAppend(name, handle), 75) << name;
    EXPECT_EQ(OpenTemporaryBeside(name, handle, temp), 75) << name;
    EXPECT_EQ(OpenReplaced(name, handle), 75) << name;
    EXPECT_EQ(handle.fd, -1) << name;
  }
  EXPECT_EQ(Get("dir/ro.txt"), "kept");
  EXPECT_EQ(Mode("dir/ro.txt"), 0444u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("dir"), {}), 4) << "no file left";
}

// What ProbeWritable foretells for a file, the open itself then answers: for
// an open where the file stands and for a replacement, over files and
// directories with and without their write bits, as this user and, when the
// test runs as root, as an unprivileged one, for whom the bits decide.
TEST_F(FilesTest, TheProbeForetellsTheOpen) {
  struct Case {
    const char* what;
    unsigned dirMode;
    int fileMode;  // -1: no file; -2: a directory of the name
  };
  const Case cases[] = {
      {"a plain file", 0755, 0644},
      {"a read-only file", 0755, 0444},
      {"a file only writable", 0755, 0200},
      {"a file in a read-only directory", 0555, 0644},
      {"a new file", 0755, -1},
      {"a new file in a read-only directory", 0555, -1},
      {"a directory of the name", 0755, -2},
  };
  const uid_t nobody = 65534;
  const bool root = ::geteuid() == 0;
  // Runs every case for both ways of writing; the disagreements, one a line.
  const auto disagreements = [&](const std::string& base) {
    std::string out;
    int n = 0;
    for (const Case& c : cases) {
      for (const Writing how : {Writing::InPlace, Writing::Replace}) {
        const std::string dir = base + "/c" + std::to_string(n++);
        std::filesystem::create_directory(dir);
        const std::string file = dir + "/f.txt";
        if (c.fileMode == -2) std::filesystem::create_directory(file);
        if (c.fileMode >= 0) {
          std::ofstream(file) << "old";
          ::chmod(file.c_str(), static_cast<mode_t>(c.fileMode));
        }
        if (root) {
          (void)!::chown(dir.c_str(), nobody, nobody);
          (void)!::chown(file.c_str(), nobody, nobody);
        }
        ::chmod(dir.c_str(), c.dirMode);
        const DosError foretold = ProbeWritable(file, how);
        FileHandle handle;
        std::string temp;
        const DosError got = how == Writing::InPlace ? OpenForOutput(file, handle)
                                                     : OpenTemporaryBeside(file, handle, temp);
        CloseFile(handle);
        if (!temp.empty()) ::unlink(temp.c_str());
        if (foretold != got) {
          out += std::string(c.what) + (how == Writing::InPlace ? ", in place" : ", replaced") +
                 ": foretold " + std::to_string(foretold) + ", the open gave " +
                 std::to_string(got) + "\n";
        }
      }
    }
    return out;
  };
  std::filesystem::create_directory("mine");
  EXPECT_EQ(disagreements((root_ / "mine").string()), "");
  EXPECT_EQ(ProbeWritable("none/x.txt", Writing::Replace), 76) << "as an open says it";
  if (!root) return;

  // As the unprivileged user, in a child, which hands its answer back.
  ::chmod(root_.c_str(), 0755);
  std::filesystem::create_directory("theirs");
  (void)!::chown("theirs", nobody, nobody);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ends[0]);
    std::string out = "could not become the user";
    if (::setgid(nobody) == 0 && ::setuid(nobody) == 0)
      out = disagreements((root_ / "theirs").string());
    (void)!::write(ends[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string answer;
  char buffer[256];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(n));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(answer, "") << "as an unprivileged user";
  // Left for the fixture's removal to take away.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root_)) {
    if (e.is_directory()) ::chmod(e.path().c_str(), 0755);
  }
}

}  // namespace
}  // namespace host
