#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "host/host.h"
#include "textio/error_state.h"
#include "textio/textio.h"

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
  char tmpl[] = "/tmp/qelt-term-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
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
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
}  // namespace textio
