/*
 * Feeds description texts to CatalogueLines under the one name FOO.ZIP and compares the catalogue
 * lines that come back. A table of short texts covers escapes, line ends, control bytes and
 * blanks; separate tests build long texts to meet the line count, the entry size and the read cap.
 * In those, EntrySize measures the result as the lines joined with CR LF, so it can be held
 * against the 32,767 limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diz/diz.h"

namespace diz {
namespace {

using Lines = std::vector<std::string>;

struct LinesCase {
  const char* what;
  // A std::string, so that a case can carry a NUL byte by giving its length.
  std::string text;
  // Empty means that further lines are joined to the first.
  const char* prefix;
  Lines lines;
};

TEST(CatalogueLines, FromDescriptionText) {
  // Literals are split after some hex escapes, as in "\x01" "B", because B is a hex digit and
  // would be taken into the escape.
  const LinesCase cases[] = {
      {"one line", "Great game\r\n", "+", {"FOO.ZIP Great game"}},
      {"blanks around the first line", "   Great game   \r\n", "", {"FOO.ZIP Great game"}},
      {"continuation lines keep their leading blanks", "Line one\r\n  by me \r\n\r\nend\r\n", "+",
       {"FOO.ZIP Line one", "+  by me", "+", "+end"}},
      {"a longer prefix", "Line one\r\nLine two", "  | ", {"FOO.ZIP Line one", "  | Line two"}},
      {"joined after one blank each without a prefix", "Line one\r\n  by me \r\n\r\nend\r\n", "",
       {"FOO.ZIP Line one   by me  end"}},
      {"empty lines at the start and the end", "\r\n\r\n  \r\nText\r\n\r\n \r\n", "+",
       {"FOO.ZIP Text"}},
      {"a window title (OSC) goes whole, BEL or ESC \\ ending it",
       "\x1b]0;title\aGame\x1b]2;more\x1b\\ one", "", {"FOO.ZIP Game one"}},
      {"an OSC cut short ends before the line end", "\x1b]0;never ended\r\nNext", "+",
       {"FOO.ZIP Next"}},
      {"blanks and tabs only: nothing to show", " \t\t \r\n\t\r\n", "+", {}},
      {"trailing tabs are cut", "Game\t\t\r\n", "+", {"FOO.ZIP Game"}},
      {"LF, CR and CR LF all end a line", "one\ntwo\rthree\r\r\nfour", "+",
       {"FOO.ZIP one", "+two", "+three", "+", "+four"}},
      {"the text ends at Ctrl-Z", "Before\r\nAnd\x1A\r\nAfter", "+", {"FOO.ZIP Before", "+And"}},
      {"control bytes and 127 become blanks, tab stays", std::string("A\x01" "B\x07" "C\tD\x7F" "E\0F", 11),
       "", {"FOO.ZIP A B C\tD E F"}},
      {"a control byte at a line end is cut as a blank", "Text\x01\x7F\r\n", "", {"FOO.ZIP Text"}},
      {"CP437 bytes pass unchanged", "\xC9\xCD\xBB Box \xB0\xB1\xB2\xDB\xFF", "",
       {"FOO.ZIP \xC9\xCD\xBB Box \xB0\xB1\xB2\xDB\xFF"}},
      {"colour sequences removed whole", "\x1B[1;33mBright\x1B[0m text\x1B[K", "",
       {"FOO.ZIP Bright text"}},
      {"cursor, private and charset sequences", "\x1B[2J\x1B[?25lA\x1B[10;20HB\x1B(BC\x1B" "7D", "",
       {"FOO.ZIP ABCD"}},
      {"a sequence cut short by a line end", "\x1B[12\r\nNext\x1B[", "+", {"FOO.ZIP Next"}},
      {"a lone ESC is a control byte", "A\x1B\x01" "B\x1B", "", {"FOO.ZIP A  B"}},
      {"only ANSI art and blanks", "\x1B[0m  \r\n\x1B[40m\r\n", "+", {}},
      {"nothing at all", "", "+", {}},
      {"a Ctrl-Z first", "\x1AHidden", "+", {}},
  };
  for (const LinesCase& c : cases) {
    EXPECT_EQ(CatalogueLines("FOO.ZIP", c.text, c.prefix), c.lines) << c.what;
  }
}

// The size a catalogue entry of these lines has when read back: the lines
// joined with CR LF.
std::size_t EntrySize(const Lines& lines) {
  std::size_t size = 0;
  for (const std::string& l : lines) size += l.size() + 2;
  // The last line has no CR LF after it. Lines must not be empty, or the unsigned result wraps
  // around.
  return size - 2;
}

// One upload gives its entry at most 25 lines, however many it carries.
TEST(CatalogueLines, AtMostTwentyFiveLines) {
  std::string text;
  for (int i = 1; i <= 1000; ++i) text += "line " + std::to_string(i) + "\r\n";
  const Lines lines = CatalogueLines("FOO.ZIP", text, "+");
  // These 25 lines come to only 246 bytes with their CR LFs, so the line count ends the entry, not
  // its size.
  ASSERT_EQ(lines.size(), kMaxLines);
  EXPECT_EQ(lines.front(), "FOO.ZIP line 1");
  EXPECT_EQ(lines.back(), "+line 25");
}

TEST(CatalogueLines, AnEntryIsKeptWithinItsLimitByWholeLines) {
  // 20 lines of 2,000 characters, fewer than the line limit: "FOO.ZIP " and
  // the first line take 2,008; each further line costs 2,003 with the prefix
  // and CR LF, 2,001 joined.
  std::string text;
  std::vector<std::string> source;
  for (int i = 0; i < 20; ++i) {
    // Four digits and 1,996 x make 2,000; the number tells the lines apart, so the last one kept
    // can be identified.
    std::string line = std::to_string(1000 + i) + std::string(1996, 'x');
    source.push_back(line);
    text += line + "\r\n";
  }
  const Lines continued = CatalogueLines("FOO.ZIP", text, "+");
  // 2,008 + 15 * 2,003 is 32,053; a sixteenth further line would make 34,056, past 32,767.
  ASSERT_EQ(continued.size(), 1u + 15u);
  EXPECT_EQ(continued.back(), "+" + source[15]);
  EXPECT_EQ(EntrySize(continued), 2008u + 15u * 2003u);

  const Lines joined = CatalogueLines("FOO.ZIP", text, "");
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].size(), 2008u + 15u * 2001u);
  EXPECT_TRUE(joined[0].ends_with(" " + source[15]));
}

TEST(CatalogueLines, LimitEdges) {
  // A first line too long alone is cut to the limit, its trailing blanks too.
  const std::string long_line = std::string(32758, 'a') + "   bbbb";
  // "FOO.ZIP " leaves 32,759 characters: every a and one blank, which is then trimmed. At 32,766
  // there is no room for "second".
  const Lines cut = CatalogueLines("FOO.ZIP", long_line + "\r\nsecond", "+");
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0], "FOO.ZIP " + std::string(32758, 'a'));

  // Lines dropped from the end leave no empty line behind.
  const Lines tail = CatalogueLines("FOO.ZIP", "A\r\n\r\n" + std::string(33000, 'x'), "+");
  // The empty line fits at first, taking the size from 9 to 12, and is dropped once the x line
  // does not fit.
  EXPECT_EQ(tail, Lines{"FOO.ZIP A"});

  // An entry of exactly the limit is kept whole.
  const std::string exact = "A\r\n" + std::string(32767 - 9 - 3, 'y');
  // 9 for "FOO.ZIP A", 3 for CR LF and prefix, and 32,755 y make exactly 32,767; one more y would
  // lose the second line.
  const Lines full = CatalogueLines("FOO.ZIP", exact, "+");
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(EntrySize(full), 32767u);
}

TEST(CatalogueLines, NothingPastTheReadCapCounts) {
  // Blanks fill the cap exactly, so "Hidden" starts at the first byte beyond it.
  std::string text(kReadCap, ' ');
  EXPECT_EQ(CatalogueLines("FOO.ZIP", text + "Hidden", "+"), Lines{});
  text[0] = 'A';
  EXPECT_EQ(CatalogueLines("FOO.ZIP", text + "Hidden", "+"), Lines{"FOO.ZIP A"});
}

}  // namespace
}  // namespace diz
