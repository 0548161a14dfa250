/*
 * Runs lines of ANSI text through a Terminal and compares the coloured segments that come back
 * with expected strings. A table holds the cases, and each case gets a Terminal of its own that
 * reads the case's lines in order, so a colour set by one line carries into the next. Render
 * flattens a line's segments into one string, so a single comparison checks colours, text and the
 * splits between segments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/html.h"

namespace html {
namespace {

// The segments of a line as "{colours}text": the foreground, " bN" for a
// background and " k" for blink.
std::string Render(Terminal& t, std::string_view line) {
  std::vector<Terminal::Segment> segments;
  t.Read(line, segments);
  std::string out;
  for (const Terminal::Segment& s : segments) {
    out += "{" + std::to_string(s.colours.foreground);
    // Background 0 is left out, so "{7}" stands for white on black.
    if (s.colours.background != 0) out += " b" + std::to_string(s.colours.background);
    if (s.colours.blink) out += " k";
    out += "}";
    // The offsets count within the line itself, so bytes outside the segments, the sequences, drop
    // out of the result.
    out += line.substr(s.from, s.length);
  }
  return out;
}

// Each case is a run of lines read by one terminal, and what each line gives.
struct Case {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::string> expected;
};

TEST(TerminalTest, Sequences) {
  // In the reverse case, 1;7;34;42 sets foreground 4 and background 2; reverse swaps them, and
  // bold then raises the shown 2 to 10, hence "{10 b4}". In the last case the 31 lies beyond the
  // sixteen kept parameters, so A stays bright white, 15.
  const Case cases[] = {
      {"plain text shows white on black", {"abc", ""}, {"{7}abc", ""}},
      {"the listing's own prefixes",
       {"\x1b[0;1;36mNAME.TXT     \x1b[0;32m    12 \x1b[0;37mdesc"},
       {"{14}NAME.TXT     {2}    12 {7}desc"}},
      {"colours are held across lines",
       {"\x1b[1;33mHead", "more", "\x1b[0m", "after"},
       {"{11}Head", "{11}more", "", "{7}after"}},
      {"a state built over two lines", {"\x1b[1m", "\x1b[31mX"}, {"", "{9}X"}},
      {"repeated and overridden", {"\x1b[1m\x1b[1mA\x1b[31m\x1b[32mB"}, {"{15}A{10}B"}},
      {"combined in one sequence", {"\x1b[5;7;34;41mA"}, {"{1 b4 k}A"}},
      {"reverse swaps, bold brightens the shown text",
       {"\x1b[1;7;34;42mA\x1b[0;7mB"},
       {"{10 b4}A{0 b7}B"}},
      {"empty parameters are 0", {"\x1b[1;31m\x1b[mA", "\x1b[31;;1mB"}, {"{7}A", "{15}B"}},
      {"unknown parameters are ignored", {"\x1b[4;31;22;39;90mA"}, {"{1}A"}},
      {"other sequences are dropped",
       {"\x1b[2J\x1b[1;1HA\x1b[?25lB\x1b[1 qC\x1b(BD\x1b" "7E\x1b[31!pF"},
       {"{7}A{7}B{7}C{7}D{7}E{7}F"}},
      {"a private SGR is not applied", {"\x1b[?1mA", "\x1b[>31mB"}, {"{7}A", "{7}B"}},
      {"cut short at the line's end, not applied",
       {"A\x1b[1;3", "B\x1b[", "C\x1b", "D"},
       {"{7}A", "{7}B", "{7}C", "{7}D"}},
      {"a byte that cannot continue a sequence is text",
       {"\x1b[1\x01X", "\x1b\x1b[32mY", "\x1b\xc9Z"},
       {"{7}\x01X", "{2}Y", "{2}\xc9Z"}},
      {"numbers too big for any state", {"\x1b[99999999999999999999;31mA"}, {"{1}A"}},
      {"more parameters than are kept",
       {"\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;31mA"},
       {"{15}A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One index reads both lists below, so a difference in length has to end the test here.
    ASSERT_EQ(c.lines.size(), c.expected.size());
    Terminal t;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(Render(t, c.lines[i]), c.expected[i]) << "line " << i + 1;
    }
  }
}

}  // namespace
}  // namespace html
