/*
 * Replays short scripts of console calls and compares the exact bytes that come out, and the
 * tracked column afterwards, with a table. Small factories and constants wrap the calls as
 * deferred steps, and one checker runs each script against a capture of its own, in the row model
 * or the terminal drive. Two further tests cover interactivity and the ranges of a clock reading.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "support/console.h"

namespace host {
namespace {

using Step = std::function<void()>;
// The text is captured by value because the step runs later, inside Check, when the argument is
// gone.
Step W(std::string s) {
  return [s] { ConsoleWrite(s); };
}
Step M(int column) {
  return [column] { ConsoleMoveToColumn(column); };
}
const Step E = [] { ConsoleLineEnd(); };
const Step C = [] { ConsoleClear(); };
const Step B = [] { ConsoleBell(); };
// Finishing leaves the tracked column alone: after "abc" it is still 4, though the row has been
// written.
const Step F = [] { ConsoleFinish(); };

struct Case {
  const char* what;
  std::vector<Step> steps;
  // The whole output, so a row still open in the row model is absent from it.
  std::string bytes;
  int column;  // ConsoleColumn() after the steps
};

void Check(bool terminal, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    support::ConsoleCapture capture(terminal ? ConsoleDrive::Terminal : ConsoleDrive::RowModel);
    for (const Step& s : c.steps) s();
    EXPECT_EQ(capture.Bytes(), c.bytes) << c.what;
    EXPECT_EQ(ConsoleColumn(), c.column) << c.what;
  }
}

// Exactly one full row: the column ends at 81 and nothing wraps until another character comes.
const std::string k80(80, 'x');
const std::string k20(20, 'y');

// In the last case CR returns to column 1 and X replaces c. The bell goes out ahead of the open
// row. The tab at column 2 writes 7 blanks, the first over d, so z lands in column 9 and the
// cursor in 10.
TEST(ConsoleRowModel, RowsAreWrittenWhenTheyEnd) {
  Check(
      false,
      {
          {"unfinished row waits for the end of the run", {W("abc")}, "", 4},
          {"end of the run writes it", {W("abc"), F}, "abc\n", 4},
          {"line end then end of the run: no empty row", {W("abc"), E, F}, "abc\n", 1},
          {"line end on a fresh row is an empty line", {E, W("a"), E, E}, "\na\n\n", 1},
          {"trailing blanks are dropped", {W("ab   "), E}, "ab\n", 1},
          {"80 characters stand past the edge", {W(k80)}, "", 81},
          {"... and the end of the run writes them", {W(k80), F}, k80 + "\n", 81},
          {"a line end past the edge makes no empty row", {W(k80), E, W("z"), F}, k80 + "\nz\n", 2},
          {"the next character starts the next row", {W(k80 + "z"), F}, k80 + "\nz\n", 2},
          {"100 characters fill a row and go on", {W(k80 + k20), F}, k80 + "\n" + k20 + "\n", 21},
          {"a move overwrites the row", {W("Area one"), M(5), W("XY"), E}, "AreaXYne\n", 1},
          {"a move past the edge stays on the filled row",
           {W(k80), M(1), W("Z"), E},
           "Z" + k80.substr(1) + "\n",
           1},
          {"a move beyond the written text pads with blanks",
           {W("ab"), M(10), W("c"), E},
           "ab       c\n",
           1},
          {"a move alone writes nothing at the end", {M(10), F}, "", 10},
          {"the bell comes behind finished rows, before the open one",
           {W("ab"), E, W("cd"), B, F},
           "ab\n\acd\n",
           3},
          {"clear on an empty screen writes nothing", {C, W("a"), F}, "a\n", 2},
          {"clear keeps an unfinished row in the log", {W("abc"), C, W("d"), F}, "abc\nd\n", 2},
          {"LF, CR, BEL and TAB in a text", {W("ab\ncd\rX\a\tz"), F}, "ab\n\aX       z\n", 10},
      });
}

// A move is a CR and then a step right from column 1, hence 59 for column 60.
TEST(ConsoleTerminal, SequencesAndColumnTracking) {
  Check(true, {
                  {"text and a line end", {W("abc"), E}, "abc\n", 1},
                  {"a move to column 1 is a CR", {W("abc"), M(1)}, "abc\r", 1},
                  {"a move to another column", {M(60)}, "\r\x1b[59C", 60},
                  {"clear screen homes the cursor", {W("ab"), C}, "ab\x1b[2J\x1b[H", 1},
                  {"80 characters stand past the edge", {W(k80)}, k80, 81},
                  {"the next one lands in column 1 of the next row", {W(k80 + "z")}, k80 + "z", 2},
                  {"the end of the run adds nothing", {W("ab"), F}, "ab", 3},
                  {"the bell", {W("a"), B}, "a\a", 2},
              });
}

// The drive is Terminal, yet the answer comes from isatty on standard input and the attached
// descriptor.
TEST(Console, AnAttachedFileIsNotInteractive) {
  support::ConsoleCapture capture(ConsoleDrive::Terminal);
  EXPECT_FALSE(ConsoleIsInteractive());
}

// The year check needs a host clock set to 2020 or later.
TEST(Clock, ReadingIsInRange) {
  ClockReading r = ReadClock();
  EXPECT_GE(r.year, 2020);
  EXPECT_TRUE(r.month >= 1 && r.month <= 12);
  EXPECT_TRUE(r.day >= 1 && r.day <= 31);
  EXPECT_TRUE(r.hour >= 0 && r.hour <= 23);
  EXPECT_TRUE(r.minute >= 0 && r.minute <= 59);
  EXPECT_TRUE(r.second >= 0 && r.second <= 59);
  EXPECT_TRUE(r.hundredths >= 0 && r.hundredths <= 99);
}

}  // namespace
}  // namespace host
