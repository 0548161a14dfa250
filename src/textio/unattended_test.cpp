// What an unattended run relies on: what a fatal error names, the line
// numbers of input, the listings closed as one, the interrupt stop and the
// run locks.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/host.h"
#include "textio/error_state.h"
#include "textio/textio.h"
#include "support/scratch.h"

namespace textio {
namespace {

namespace fs = std::filesystem;

class UnattendedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::CatchInterrupts();
    host::ForgetInterrupt();
  }
  void TearDown() override {
    CloseAll();
    ReleaseLocks();
    host::ForgetInterrupt();
    internal::ClearErrorState();
  }
  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::vector<std::string> Names(const std::string& dir = ".") {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The fatal error that op raises.
  static FatalError ErrorOf(const std::function<void()>& op) {
    try {
      op();
    } catch (const FatalError& e) {
      return e;
    }
    ADD_FAILURE() << "no fatal error";
    return {};
  }
  support::ScratchDir scratch_{"unattended", support::ScratchDir::Enter::Yes};
};

TEST_F(UnattendedTest, LineNumbersFollowEveryKindOfLineEnd) {
  // Each read, and the line the next one starts on, and whether a field
  // ended its line.
  Put("t.cfg", "AREA, one\r\n two, \"three\r\nfour\"\nREM x\rlast,\r\n");
  const int ch = FreeChannel();
  OpenText("t.cfg", OpenMode::Input, ch);
  const struct {
    char op;
    const char* text;
    long line;
    bool ended;
  } steps[] = {
      {'F', "AREA", 1, false},
      {'F', "one", 2, true},
      {'F', "two", 2, false},
      {'F', "three\r\nfour", 4, true},  // the line end inside the quotes counts
      {'F', "REM x", 5, true},          // a lone CR ends a line
      {'F', "last", 5, false},
      {'L', "", 6, false},
  };
  for (const auto& step : steps) {
    const Text got = step.op == 'F' ? ReadField(ch) : ReadLine(ch);
    EXPECT_EQ(got, step.text);
    EXPECT_EQ(LineNumber(ch), step.line) << step.text;
    if (step.op == 'F') {
      EXPECT_EQ(FieldEndedLine(ch), step.ended) << step.text;
    }
  }
  EXPECT_TRUE(AtEnd(ch));
}

TEST_F(UnattendedTest, AFatalErrorNamesTheFileAsGivenAndAsFound) {
  fs::create_directory("Area");
  Put("Area/files.bbs", "x");
  const struct {
    const char* name;
    OpenMode mode;
    const char* line;
  } cases[] = {
      {"area\\FILES.BBS", OpenMode::Input, nullptr},  // found: no error
      {"area\\MISSING.BBS", OpenMode::Input, "qelt: area\\MISSING.BBS (Area/MISSING.BBS): File not found"},
      {"cdrom1\\FILES.BBS", OpenMode::Input, "qelt: cdrom1\\FILES.BBS: Path not found"},
      {"c:\\FILES.BBS", OpenMode::Output, "qelt: c:\\FILES.BBS: Path not found"},
      {"all|new.txt", OpenMode::Output, "qelt: all|new.txt: Bad file name"},
  };
  for (const auto& c : cases) {
    const int ch = FreeChannel();
    if (c.line == nullptr) {
      OpenText(c.name, c.mode, ch);
      CloseChannel(ch);
      continue;
    }
    EXPECT_EQ(ErrorLineOf(ErrorOf([&] { OpenText(c.name, c.mode, ch); })), c.line);
  }
  // The outermost subject wins: the configuration's line says more.
  Put("short.cfg", "AREA, Games");
  const int ch = FreeChannel();
  OpenText("short.cfg", OpenMode::Input, ch);
  EXPECT_EQ(ReadField(ch), "AREA");
  {
    const ErrorSubject place("QELT.CFG:1");
    EXPECT_EQ(ReadField(ch), "Games");
    EXPECT_EQ(ErrorLineOf(ErrorOf([&] { ReadField(ch); })),
              "qelt: QELT.CFG:1: Input past end of file");
  }
  EXPECT_EQ(ErrorLineOf(ErrorOf([&] { ReadField(ch); })),
            "qelt: short.cfg: Input past end of file");
  FatalError bare;
  bare.message = "Out of memory";
  EXPECT_EQ(ErrorLineOf(bare), "qelt: Out of memory");
}

TEST_F(UnattendedTest, AnInterruptBeforeTheListingsCloseKeepsBothOld) {
  Put("all.txt", "old ascii");
  const int ascii = FreeChannel();
  OpenText("all.txt", OpenMode::Output, ascii, Safety::WholeOrNothing);
  const int ansi = FreeChannel();
  OpenText("all.ans", OpenMode::Output, ansi, Safety::WholeOrNothing);
  WriteText(ascii, "new ascii");
  WriteText(ansi, "new ansi");
  std::raise(SIGTERM);
  const FatalError error = ErrorOf([&] { CloseTogether({ascii, ansi}); });
  EXPECT_EQ(error.signal, SIGTERM);
  EXPECT_EQ(ErrorLineOf(error), "qelt: interrupted by SIGTERM");
  CloseAll();  // the fatal path
  EXPECT_EQ(Get("all.txt"), "old ascii");
  EXPECT_EQ(Names(), std::vector<std::string>{"all.txt"});

  host::ForgetInterrupt();
  const int again = FreeChannel();
  OpenText("all.txt", OpenMode::Output, again, Safety::WholeOrNothing);
  WriteText(again, "new ascii");
  const int other = FreeChannel();
  OpenText("all.ans", OpenMode::Output, other, Safety::WholeOrNothing);
  WriteText(other, "new ansi");
  CloseTogether({again, other, 0});
  EXPECT_EQ(Get("all.txt"), "new ascii");
  EXPECT_EQ(Get("all.ans"), "new ansi");
  EXPECT_EQ(Names(), (std::vector<std::string>{"all.ans", "all.txt"}));
}

// Closed together, a listing whose new text is its file's own is left alone
// beside one that changes, and one that ends early is cut there.
TEST_F(UnattendedTest, ListingsClosedTogetherLeaveAnEqualOneAlone) {
  Put("same.txt", "same text");
  Put("short.txt", "short text and more");
  struct stat before;
  ASSERT_EQ(::stat("same.txt", &before), 0);
  const int same = FreeChannel();
  OpenText("same.txt", OpenMode::Output, same, Safety::WholeOrNothing);
  const int changed = FreeChannel();
  OpenText("changed.txt", OpenMode::Output, changed, Safety::WholeOrNothing);
  const int cut = FreeChannel();
  OpenText("short.txt", OpenMode::Output, cut, Safety::WholeOrNothing);
  WriteText(same, "same text");
  WriteText(changed, "new text");
  WriteText(cut, "short text");
  CloseTogether({same, changed, cut});
  struct stat after;
  ASSERT_EQ(::stat("same.txt", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Get("same.txt"), "same text");
  EXPECT_EQ(Get("changed.txt"), "new text");
  EXPECT_EQ(Get("short.txt"), "short text");
  EXPECT_EQ(Names(), (std::vector<std::string>{"changed.txt", "same.txt", "short.txt"}));
}

TEST_F(UnattendedTest, EveryChannelOperationStopsOnAnInterrupt) {
  Put("in.txt", "a,b\r\n");
  const int in = FreeChannel();
  OpenText("in.txt", OpenMode::Input, in);
  const int out = FreeChannel();
  OpenText("out.txt", OpenMode::Output, out);
  std::raise(SIGINT);
  for (const auto& op : std::vector<std::function<void()>>{
           [&] { ReadField(in); }, [&] { ReadLine(in); }, [&] { WriteText(out, "x"); },
           [&] { OpenText("in.txt", OpenMode::Input, FreeChannel()); }}) {
    EXPECT_EQ(ErrorOf(op).signal, SIGINT);
  }
}

TEST_F(UnattendedTest, LocksAreTakenOnceEachAndGiveUpAfterTheWait) {
  fs::create_directory("gen");
  Put("gen/FILES.BBS", "x");
  // One file under three names, a listing not yet written, and a catalogue
  // whose directory is missing (nothing to lock there): two directories,
  // two locks, and nothing made for them.
  LockForWriting({"gen\\FILES.BBS", "GEN/files.bbs", "gen/FILES.BBS", "all.txt", "cd\\FILES.BBS"},
                 0);
  EXPECT_EQ(LocksHeld(), 2u);
  EXPECT_EQ(Names("gen"), (std::vector<std::string>{"FILES.BBS"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"gen"}));
  // A directory the run holds already is not locked again (which would wait
  // on the run itself).
  LockForWriting({"gen/OTHER.TXT"}, 0);
  EXPECT_EQ(LocksHeld(), 2u);
  ReleaseLocks();

  // Held by another run: a wait of 0 seconds gives up at once, and says which
  // process holds the lock.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open("gen", O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    if (::write(ready[1], "x", 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const FatalError error = ErrorOf([] { LockForWriting({"all.txt", "gen\\FILES.BBS"}, 0); });
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(error.number, err::kPermissionDenied);
  EXPECT_EQ(ErrorLineOf(error), "qelt: gen\\FILES.BBS: Permission denied: gave up after 0 s: another qelt run (pid " +
                                    std::to_string(holder) + ") holds it");
  EXPECT_EQ(LocksHeld(), 0u);
  LockForWriting({"all.txt", "gen\\FILES.BBS"}, 0);  // free again, also all.txt
  ReleaseLocks();
}

}  // namespace
}  // namespace textio
