/*
 * Drives the public writers and compares what arrives at the target. Console cases run under a
 * ConsoleCapture, which gives back the finished rows. File cases write to OUT.TXT through channel
 * 1, close it and read the bytes back. The two halves differ where the targets do: the console has
 * 80 columns and the fit rule, a file has a line width of 255 and no fit rule. Failing calls are
 * turned into their error number by FailureOf.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "textio/textio.h"
#include "support/console.h"
#include "support/fatal.h"
#include "support/scratch.h"

namespace textio {
namespace {

using support::FailureOf;

std::string X(std::size_t n) { return std::string(n, 'x'); }

// From column 60 only 21 places are left, so 30 characters move to the next row and end with the
// cursor in column 31. The blank after a number counts for the fit although the captured row does
// not show it: behind 78 characters "-5 " needs 81 columns, moves down and leaves column 4.
TEST(ConsoleOutput, FitRuleOnTextsAndNumbers) {
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string bytes;
    int column;
  } cases[] = {
      {"30 characters in column 60 start the next row",
       [] { WriteText(kConsole, X(59)), WriteText(kConsole, X(30)); }, X(59) + "\n" + X(30) + "\n",
       31},
      {"100 characters in column 1 get no line end first", [] { WriteText(kConsole, X(100)); },
       X(80) + "\n" + X(20) + "\n", 21},
      {"exactly 80 characters: column 1", [] { WriteText(kConsole, X(80)); }, X(80) + "\n", 1},
      {"... and the next item starts the next row without an empty one",
       [] { WriteText(kConsole, X(80)), WriteText(kConsole, "ab"); }, X(80) + "\nab\n", 3},
      {"an item that just fits", [] { WriteText(kConsole, X(70)), WriteText(kConsole, X(10)); },
       X(80) + "\n", 1},
      {"one more does not", [] { WriteText(kConsole, X(70)), WriteText(kConsole, X(11)); },
       X(70) + "\n" + X(11) + "\n", 12},
      {"a number counts its sign and blank",
       [] { WriteText(kConsole, X(77)), WriteNumber(kConsole, 5); }, X(77) + " 5\n", 1},
      {"... and is moved when they do not fit",
       [] { WriteText(kConsole, X(78)), WriteNumber(kConsole, -5); }, X(78) + "\n-5\n", 4},
      {"256 characters never fit", [] { WriteText(kConsole, "a"), WriteText(kConsole, X(256)); },
       "a\n" + X(80) + "\n" + X(80) + "\n" + X(80) + "\n" + X(16) + "\n", 17},
      {"a template has no fit rule",
       [] { WriteText(kConsole, X(79)), WriteTemplate(kConsole, "&", {"abc"}); }, X(79) + "a\nbc\n",
       3},
      {"an empty text in the last column adds nothing",
       [] { WriteText(kConsole, X(79)), WriteText(kConsole, ""); }, X(79) + "\n", 80},
  };
  for (const Case& c : cases) {
    // A new capture for each case, since the expected bytes assume a start in column 1.
    support::ConsoleCapture capture;
    c.write();
    // Read before Finished, whose result closes the last row with a line end that the case did not
    // write.
    EXPECT_EQ(CurrentColumn(), c.column) << c.what;
    EXPECT_EQ(capture.Finished(), c.bytes) << c.what;
  }
}

// A tab stop n aims at column (n - 1) % 80, counted from 0: 85 gives 4, so four blanks come before
// the bar. If the cursor is already past that column, the row is ended first and the blanks start
// from the left edge.
TEST(ConsoleOutput, TabStopsAndColumnMoves) {
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string bytes;
  } cases[] = {
      {"Area, 7, tab 10",
       [] {
         // "Area" and " 7 " fill seven columns, so the tab stop adds two blanks and the bar lands
         // in column 10.
         WriteText(kConsole, "Area"), WriteNumber(kConsole, 7), TabStop(kConsole, 10);
         WriteText(kConsole, "|");
       },
       "Area 7   |\n"},
      {"a column already passed: the next row",
       [] { WriteText(kConsole, X(20)), TabStop(kConsole, 5), WriteText(kConsole, "|"); },
       X(20) + "\n    |\n"},
      {"0 and below: column 1",
       [] { WriteText(kConsole, "ab"), TabStop(kConsole, -3), WriteText(kConsole, "|"); },
       "ab\n|\n"},
      {"taken modulo 80", [] { TabStop(kConsole, 85), WriteText(kConsole, "|"); }, "    |\n"},
      {"past the right edge a tab stop 1 adds nothing",
       [] { WriteText(kConsole, X(80)), TabStop(kConsole, 1), WriteText(kConsole, "|"); },
       X(80) + "\n|\n"},
      {"a move within the row",
       [] { WriteText(kConsole, "Scanning"), MoveToColumn(1), WriteText(kConsole, "Sort"); },
       "Sortning\n"},
      {"EndLine", [] { WriteText(kConsole, "a"), EndLine(kConsole), EndLine(kConsole); }, "a\n\n"},
  };
  for (const Case& c : cases) {
    support::ConsoleCapture capture;
    c.write();
    EXPECT_EQ(capture.Finished(), c.bytes) << c.what;
  }
  support::ConsoleCapture capture;
  EXPECT_EQ(FailureOf([] { MoveToColumn(0); }), err::kIllegalFunctionCall);
  EXPECT_EQ(FailureOf([] { MoveToColumn(81); }), err::kIllegalFunctionCall);
  // The last valid column; FailureOf gives 0 when nothing was thrown.
  EXPECT_EQ(FailureOf([] { MoveToColumn(80); }), 0);
}

// A scratch directory, made the current directory for the test.
class FileOutput : public ::testing::Test {
 protected:
  // Closes channels that a test left open, such as the Input channel 2 below, before scratch_ is
  // destroyed.
  void TearDown() override {
    CloseAll();
  }
  // Opens OUT.TXT on channel 1, lets `write` fill it, and gives back its bytes.
  static std::string Written(const std::function<void()>& write) {
    OpenText("OUT.TXT", OpenMode::Output, 1);
    write();
    // Writes go through the channel's buffer, so the file is read only after the close.
    CloseChannel(1);
    std::ifstream in("OUT.TXT", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  support::ScratchDir scratch_{"output", support::ScratchDir::Enter::Yes};
  const std::string root_ = scratch_.Dir();
};

// The column count and the line width have different limits. The count returns to 0 after 256
// characters, so tab stop 3 then adds two blanks without a line end, but tab stops are taken
// modulo 255: 300 gives 299 % 255 = 44 blanks. In the escape sequence only the six characters
// after the ESC count, which leaves three blanks up to column 10.
TEST_F(FileOutput, ColumnsAndTabStops) {
  const std::string esc = "\x1b[0;33m";
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string bytes;
  } cases[] = {
      {"Area, 7, tab 10", [] { WriteText(1, "Area"), WriteNumber(1, 7), TabStop(1, 10); },
       "Area 7   "},
      {"Area, 100, tab 10: no blank",
       [] { WriteText(1, "Area"), WriteNumber(1, 100), TabStop(1, 10); }, "Area 100 "},
      {"a column already passed ends the line and indents",
       [] { WriteText(1, "abcdef"), TabStop(1, 3); }, "abcdef\r\n  "},
      {"characters below 32 other than CR do not count",
       [] { WriteText(1, "\x1b[0;33m\t\n"), TabStop(1, 10); }, esc + "\t\n   "},
      {"a CR starts the count again", [] { WriteText(1, "abcdef\r"), TabStop(1, 3); },
       "abcdef\r  "},
      {"the count wraps after 256 characters", [] { WriteText(1, X(256)), TabStop(1, 3); },
       X(256) + "  "},
      {"... and 255 stands past any tab stop", [] { WriteText(1, X(255)), TabStop(1, 3); },
       X(255) + "\r\n  "},
      {"the line width is 255", [] { TabStop(1, 300); }, std::string(44, ' ')},
      {"no fit rule on a file", [] { WriteText(1, X(70)), WriteText(1, X(20)), EndLine(1); },
       X(90) + "\r\n"},
      {"a template",
       [] {
         WriteTemplate(1, "&######## ", {"n", std::int64_t{1234}}), EndLine(1);
       },
       "n    1234 \r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.write), c.bytes) << c.what;
}

// A channel that is not open and a number outside the range give the same error; a channel open
// for Input gives another. TabStop asks for the channel's column before it puts any bytes, so it
// meets the bad channel in a different call from WriteText.
TEST_F(FileOutput, TargetsThatCannotBeWritten) {
  { std::ofstream("IN.TXT") << "x\r\n"; }
  // Stays open through the whole table, because three cases write to channel 2.
  OpenText("IN.TXT", OpenMode::Input, 2);
  struct Case {
    const char* what;
    std::function<void()> write;
    int number;
  } cases[] = {
      {"nothing open", [] { WriteText(7, "a"); }, err::kBadFileNameOrNumber},
      {"above 255", [] { WriteNumber(256, 1); }, err::kBadFileNameOrNumber},
      {"negative", [] { EndLine(-1); }, err::kBadFileNameOrNumber},
      {"tab stop on nothing open", [] { TabStop(9, 3); }, err::kBadFileNameOrNumber},
      {"an Input channel", [] { WriteText(2, "a"); }, err::kBadFileMode},
      {"tab stop on an Input channel", [] { TabStop(2, 3); }, err::kBadFileMode},
      {"template on an Input channel", [] { WriteTemplate(2, "&", {"a"}); }, err::kBadFileMode},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureOf(c.write), c.number) << c.what;
}

}  // namespace
}  // namespace textio
