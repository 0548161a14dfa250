#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "host/host.h"
#include "host/test_disk_full.h"
#include "textio/error_state.h"
#include "textio/textio.h"
#include "support/scratch.h"

namespace textio {
namespace {

struct Outcome {
  int status = -1;
  std::string console;
};

// Runs `body` and then Terminate in a child process whose console is a
// temporary file (so the run is not interactive), as main would: the child
// exits with Terminate's status. The child starts as a fresh run: no error
// recorded and no channel open, whatever earlier tests left.
Outcome RunChild(const std::function<void()>& body) {
  std::FILE* file = std::tmpfile();
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    CloseAll();
    internal::ClearErrorState();
    host::ConsoleAttach(fileno(file), host::ConsoleDrive::RowModel);
    try {
      body();
    } catch (const FatalError& error) {
      ReportFatal(error);
    }
    ::_exit(Terminate());
  }
  Outcome out;
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) out.status = WEXITSTATUS(wstatus);
  char buf[512];
  off_t at = 0;
  ssize_t n;
  while ((n = ::pread(fileno(file), buf, sizeof buf, at)) > 0) {
    out.console.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  std::fclose(file);
  return out;
}

FatalError Sample(int number, const char* message) {
  FatalError e;
  e.number = number;
  e.message = message;
  e.unit = "QELT0729";
  e.segment = 0x1A2B;
  e.offset = 0x0C3D;
  return e;
}

TEST(Termination, ReportLinesAndExitStatus) {
  struct Case {
    const char* what;
    std::function<void()> body;
    int status;
    std::string console;
  } cases[] = {
      {"an orderly end: the last row, status 0", [] { WriteText(kConsole, "Done"); }, 0, "Done\n"},
      {"a fatal error at the start of a line: an empty line first",
       [] {
         WriteText(kConsole, "Reading QELT.CFG");
         EndLine(kConsole);
         throw Sample(53, "File not found");
       },
       1, "Reading QELT.CFG\n\nFile not found in module QELT0729 at address 1A2B:0C3D\n"},
      {"in the middle of a line: the line is ended",
       [] {
         WriteText(kConsole, "Scanning");
         throw Sample(61, "Disk full");
       },
       1, "Scanning\nDisk full in module QELT0729 at address 1A2B:0C3D\n"},
      {"an unnumbered condition ends the run the same way",
       [] { throw Sample(0, "Out of stack space"); }, 1,
       "\nOut of stack space in module QELT0729 at address 1A2B:0C3D\n"},
  };
  for (const Case& c : cases) {
    Outcome o = RunChild(c.body);
    EXPECT_EQ(o.status, c.status) << c.what;
    EXPECT_EQ(o.console, c.console) << c.what;
  }
}

TEST(Termination, OpenChannelsReachTheDiskAfterAFatalError) {
  const support::ScratchDir scratch("term");
  const std::string dir = scratch.Dir();
  std::string name = dir + "/LIST.TXT";
  Outcome o = RunChild([&] {
    OpenText(name, OpenMode::Output, 1);
    WriteText(1, "written before the failure");
    EndLine(1);
    Fail(err::kTypeMismatch);
  });
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.console.find("Type mismatch in module QELT0729 at address "), std::string::npos);
  std::ifstream in(name, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), "written before the failure\r\n");
}

// However many channels fail on a full disk, the run reports one fatal
// error: the first. Each channel still writes out what fits.
TEST(Termination, OneFatalReportPerRun) {
  const support::ScratchDir scratch("term");
  const std::string dir = scratch.Dir();
  const std::string ascii = dir + "/LIST.TXT";
  const std::string ansi = dir + "/LIST.ANS";
  struct Case {
    const char* what;
    bool failWhileWriting;
  } cases[] = {
      {"a full disk in one listing, then the other fails at its close", true},
      {"both fail only as they are closed at the end", false},
  };
  for (const Case& c : cases) {
    Outcome o = RunChild([&] {
      // Until the child's end, past the closing of the channels.
      static host::fixtures::DiskFullBeyond full(4096);
      OpenText(ascii, OpenMode::Output, 1);
      OpenText(ansi, OpenMode::Output, 2);
      WriteText(2, std::string(5000, 'e'));  // waits in the buffers
      WriteText(1, std::string(c.failWhileWriting ? 70000 : 5000, 'a'));
    });
    EXPECT_EQ(o.status, 1) << c.what;
    std::size_t reports = 0;
    for (std::size_t at = 0; (at = o.console.find("Disk full in module", at)) != std::string::npos;
         ++at) {
      ++reports;
    }
    EXPECT_EQ(reports, 1u) << c.what << ":\n" << o.console;
    std::ifstream in(ansi, std::ios::binary | std::ios::ate);
    EXPECT_EQ(in.tellg(), 4096) << c.what << ": the other listing holds what fitted";
  }
}

}  // namespace
}  // namespace textio
