/*
 * Tests the text and link encodings of the HTML page, then whole pages written through a text
 * channel to a scratch file and read back. The fixture's Write drives a fresh Page in the order it
 * needs, Begin, then anchors and lines, then End, and returns what stands inside the pre block,
 * while the full page stays in page_. The tests compare that block exactly, so the place of every
 * span, link, anchor and line end counts.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "html/html.h"
#include "textio/textio.h"
#include "support/scratch.h"

namespace html {
namespace {

namespace fs = std::filesystem;

TEST(EscapeTest, Text) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"", ""},
      {"plain text 123", "plain text 123"},
      {"a&b <c> \"d\" 'e'", "a&amp;b &lt;c&gt; &quot;d&quot; 'e'"},
      {"&amp;", "&amp;amp;"},
      {"\xc9\xcd\xbb \xba\x01\xba", "╔═╗ ║☺║"},
      {"caf\x82 \xe1\xff!", "café ß\u00A0!"},
  };
  for (const auto& c : cases) {
    // The bracket put in first shows that the function appends and leaves what the string already
    // held.
    std::string out = "[";
    AppendEscaped(out, c.in);
    EXPECT_EQ(out, "[" + std::string(c.out)) << c.in;
  }
}

TEST(EscapeTest, PercentEncoding) {
  // The slash is encoded too, which is why FileAddress has to split a directory into its parts
  // before it encodes them. Bytes from 80 up are encoded one by one, whether they form valid UTF-8
  // (C3 A9) or not (E9).
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"calc.txt", "calc.txt"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b+c%d&e\"f", "a%20b%2Bc%25d%26e%22f"},
      {"x/y?z#", "x%2Fy%3Fz%23"},
      {"\xc3\xa9t\xe9.zip", "%C3%A9t%E9.zip"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendPercentEncoded(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

class PageTest : public ::testing::Test {
 protected:
  // Closes whatever channel a test left open, before the members, scratch_ among them, are
  // destroyed.
  void TearDown() override {
    textio::CloseAll();
  }

  // The page for the lines, and what stands between <pre> and </pre>.
  // `anchors`: before which lines (counted from 0; the count of lines: after
  // the last) anchors "a<line>" are asked for.
  std::string Write(const std::vector<std::string>& lines, std::string_view title = "T",
                    const Link* link = nullptr, std::size_t linkLine = 0,
                    const std::vector<std::size_t>& anchors = {}) {
    // Each call writes to the same name, so page_ holds the page of the latest call alone.
    const std::string name = dir_ + "/page.htm";
    const int channel = textio::FreeChannel();
    textio::OpenText(name, textio::OpenMode::Output, channel);
    Page page;
    page.Begin(channel, title);
    auto anchorsBefore = [&](std::size_t line) {
      for (std::size_t a : anchors) {
        if (a == line) page.Anchor("a" + std::to_string(line));
      }
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Anchors are asked for before the line is written, as Page holds them back for the next
      // Line.
      anchorsBefore(i);
      page.Line(lines[i], i == linkLine ? link : nullptr);
    }
    // No line follows these anchors, so End has to write them.
    anchorsBefore(lines.size());
    page.End();
    // The channel is closed first, so that the whole page is in the file when it is read.
    textio::CloseChannel(channel);
    // Binary mode keeps each CR LF as two bytes, as the expected blocks spell them.
    std::ifstream in(name, std::ios::binary);
    page_ = std::string(std::istreambuf_iterator<char>(in), {});
    // The first match is the real tag: titles, lines, ids and addresses are all escaped, so none
    // of them can put a "<" into the page.
    const std::size_t from = page_.find("<pre>\r\n");
    const std::size_t to = page_.find("</pre>");
    if (from == std::string::npos || to == std::string::npos) return "(no block)";
    // The 7 is "<pre>" with its CR LF, which belongs to the tag and not to the first line.
    return page_.substr(from + 7, to - from - 7);
  }

  // Must stay declared before dir_, whose initialiser calls it; members are built in the order of
  // their declaration.
  support::ScratchDir scratch_{"page"};
  const std::string dir_ = scratch_.Dir();
  std::string page_;
};

TEST_F(PageTest, HeadAndEnd) {
  // Byte 1 is the glyph U+263A and not a blank, so trimming stops at it and it stays in the title.
  Write({}, "  Board & <Co> \x01  ");
  // Searching backwards from position 0 can match only there, so this tests how the page starts.
  EXPECT_EQ(page_.rfind("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">", 0),
            0u);
  EXPECT_NE(page_.find("<title>Board &amp; &lt;Co&gt; ☺</title>"), std::string::npos);
  // A title's colours and the blanks they leave around it are dropped.
  Write({}, "\x1b[1;33m  The \x1b[0;36mBoard \x1b[0m");
  EXPECT_NE(page_.find("<title>The Board</title>"), std::string::npos);
  EXPECT_NE(page_.find(".f14 { color: #55ffff; }"), std::string::npos);
  EXPECT_NE(page_.find(".b4 { background-color: #0000aa; }"), std::string::npos);
  EXPECT_EQ(page_.find("<script"), std::string::npos);
  // The closing tags with their line ends take 8, 9 and 9 bytes, 26 in all.
  EXPECT_EQ(page_.substr(page_.size() - 26), "</pre>\r\n</body>\r\n</html>\r\n");
}

TEST_F(PageTest, LinesAndSpans) {
  // A span opens with the first character that needs it, so a line of sequences alone writes just
  // its line end. The last span stays open until End, which is why "\r\n" stands before the final
  // closing tag. Bold adds 8 to the foreground, so 1;37 gives f15; reverse after a reset swaps 7
  // on 0 into f0 b7.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string block;
  } cases[] = {
      {"no lines", {}, ""},
      {"empty lines stay lines", {"", "\x1b[0;1;37m", ""}, "\r\n\r\n\r\n"},
      {"one span per run of one colour, over line ends",
       {"\x1b[0;1;37m", "Banner", "\x1b[0;1;37mmore\x1b[1m", "end\x1b[0m", ""},
       "\r\n<span class=\"f15\">Banner\r\nmore\r\nend\r\n\r\n</span>"},
      {"a change of colour closes the span",
       {"\x1b[0;1;36mNAME.TXT \x1b[0;32m   12 \x1b[0;37ma<b>&c"},
       "<span class=\"f14\">NAME.TXT </span><span class=\"f2\">   12 </span>"
       "<span class=\"f7\">a&lt;b&gt;&amp;c\r\n</span>"},
      {"background and blink classes",
       {"\x1b[0;5;31;44mX\x1b[0;7mY"},
       "<span class=\"f1 b4 k\">X</span><span class=\"f0 b7\">Y\r\n</span>"},
      {"sequences without colour leave no trace", {"\x1b[2JA\x1b[1;1HB"}, "<span class=\"f7\">AB\r\n</span>"},
      {"DOS characters in UTF-8", {"\xda\xc4\xbf \x10"}, "<span class=\"f7\">┌─┐ ►\r\n</span>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Write(c.lines), c.block) << c.name;
  }
}

TEST_F(PageTest, Links) {
  // Link columns count the text without its sequences: the name and its blanks fill columns 0 to
  // 12, "A calculator" columns 13 to 24. Link{10, 5} therefore takes three blanks of the first
  // span and "A " of the second, and Link{22, 30} ends after "tor".
  const std::string line = "\x1b[0;1;36mCALC.TXT     \x1b[0;37mA calculator";
  const struct {
    const char* name;
    Link link;
    std::string block;
  } cases[] = {
      {"the name, with the address escaped for the attribute",
       Link{0, 8, "http://b.example/get?a=1&f=calc%201.txt"},
       "<span class=\"f14\"><a href=\"http://b.example/get?a=1&amp;f=calc%201.txt\">CALC.TXT</a>"
       "     </span><span class=\"f7\">A calculator\r\n</span>"},
      {"an empty link is none", Link{0, 0, "x"},
       "<span class=\"f14\">CALC.TXT     </span><span class=\"f7\">A calculator\r\n</span>"},
      {"a link over a change of colour is cut in two", Link{10, 5, "x"},
       "<span class=\"f14\">CALC.TXT  <a href=\"x\">   </a></span><span class=\"f7\"><a href=\"x\">A "
       "</a>calculator\r\n</span>"},
      {"a link from the first character of a span", Link{13, 1, "x"},
       "<span class=\"f14\">CALC.TXT     </span><span class=\"f7\"><a href=\"x\">A</a> calculator"
       "\r\n</span>"},
      {"a link to the last character of a span", Link{12, 1, "x"},
       "<span class=\"f14\">CALC.TXT    <a href=\"x\"> </a></span><span class=\"f7\">A calculator"
       "\r\n</span>"},
      {"a link past the line's end ends with it", Link{22, 30, "x"},
       "<span class=\"f14\">CALC.TXT     </span><span class=\"f7\">A calcula<a href=\"x\">tor</a>"
       "\r\n</span>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Write({line}, "T", &c.link, 0), c.block) << c.name;
  }
}

// Anchors stand at the start of their line, before its colour changes, and
// add no characters; those asked for after the last line close the block.
TEST_F(PageTest, Anchors) {
  const Link index{0, 6, "#a1"};
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::size_t> anchors;
    const Link* link;
    std::string block;
  } cases[] = {
      {"before a line that changes colour", {"one", "\x1b[1;33mtwo"}, {1}, nullptr,
       "<span class=\"f7\">one\r\n<a id=\"a1\"></a></span><span class=\"f11\">two\r\n</span>"},
      {"on an empty line, and two before one line", {"", ""}, {1, 1}, nullptr,
       "\r\n<a id=\"a1\"></a><a id=\"a1\"></a>\r\n"},
      {"after the last line", {"x"}, {1}, nullptr, "<span class=\"f7\">x\r\n<a id=\"a1\"></a></span>"},
      {"an index line linking to its area", {"Area 1 Files", "\x1b[0;33mArea 1"}, {1}, &index,
       "<span class=\"f7\"><a href=\"#a1\">Area 1</a> Files\r\n<a id=\"a1\"></a></span>"
       "<span class=\"f3\">Area 1\r\n</span>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Write(c.lines, "T", c.link, 0, c.anchors), c.block) << c.name;
  }
}

}  // namespace
}  // namespace html
