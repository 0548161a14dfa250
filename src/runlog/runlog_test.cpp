/*
 * Checks the log's quoting, its appending and its behaviour when it cannot be opened. The log is
 * one state for the whole process, so each test that opens it starts with its own Open and reads
 * the outcome through IsOpen or the file itself. The quoting test needs no log, since Quoted works
 * on its argument alone.
 */
#include "runlog/runlog.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace runlog {
namespace {

namespace fs = std::filesystem;

TEST(RunlogTest, QuotedKeepsOneEventOnOneLine) {
  const struct {
    std::string text, quoted;
  } cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"files\\gen\\", "\"files\\\\gen\\\\\""},
      {"one\r\ntwo\tthree", "\"one\\r\\ntwo\\tthree\""},
      {std::string("nul\0bell\a", 9), "\"nul\\x00bell\\x07\""},
      {"\xcd\xcd Games \xcd\xcd", "\"\xcd\xcd Games \xcd\xcd\""},  // DOS bytes pass unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(Quoted(c.text), c.quoted) << c.text;
}

TEST(RunlogTest, EventsAreAppendedStampedOneLineEach) {
  const support::ScratchDir scratch("runlog");
  const std::string dir = scratch.Dir();
  // The temporary stream is closed at the end of this statement, so the earlier line is in the
  // file before the log opens it.
  std::ofstream(dir + "/qelt.log") << "an earlier night\n";
  Open(dir + "\\QELT.LOG");  // found whatever its case and separator
  ASSERT_TRUE(IsOpen());
  Event("start: configuration QELT.CFG");
  Event("end: 0.1 s, exit status 0");
  Close();
  EXPECT_FALSE(IsOpen());
  Event("nothing: the log is shut");

  std::ifstream in(dir + "/qelt.log");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::string pid = "\\[" + std::to_string(::getpid()) + "\\] ";
  // The whole text must match, so a lost earlier line fails the test, and so does a line added by
  // the Event after Close.
  const std::regex expected(
      "an earlier night\n"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d " + pid + "start: configuration QELT.CFG\n"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d " + pid + "end: 0.1 s, exit status 0\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(RunlogTest, ALogThatCannotBeOpenedStaysShut) {
  // The directory is missing here; the second name holds a bar, which DOS names do not allow.
  Open("/nonexistent-qelt-dir/qelt.log");
  EXPECT_FALSE(IsOpen());
  Event("goes nowhere");
  Open("bad|name.log");
  EXPECT_FALSE(IsOpen());
}

}  // namespace
}  // namespace runlog
