#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "html/html.h"
#include "textio/textio.h"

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
    std::string out = "[";
    AppendEscaped(out, c.in);
    EXPECT_EQ(out, "[" + std::string(c.out)) << c.in;
  }
}

TEST(EscapeTest, PercentEncoding) {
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
  void SetUp() override {
    char pattern[] = "/tmp/qelt-page-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    textio::CloseAll();
    fs::remove_all(dir_);
  }

  // The page for the lines, and what stands between <pre> and </pre>.
  std::string Write(const std::vector<std::string>& lines, std::string_view title = "T",
                    std::optional<std::string_view> prefix = std::nullopt,
                    const Link* link = nullptr, std::size_t linkLine = 0) {
    const std::string name = dir_ + "/page.htm";
    const int channel = textio::FreeChannel();
    textio::OpenText(name, textio::OpenMode::Output, channel);
    Page page;
    page.Begin(channel, title, prefix);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      page.Line(lines[i], i == linkLine ? link : nullptr);
    }
    page.End();
    textio::CloseChannel(channel);
    std::ifstream in(name, std::ios::binary);
    page_ = std::string(std::istreambuf_iterator<char>(in), {});
    const std::size_t from = page_.find("<pre>\r\n");
    const std::size_t to = page_.find("</pre>");
    if (from == std::string::npos || to == std::string::npos) return "(no block)";
    return page_.substr(from + 7, to - from - 7);
  }

  std::string dir_;
  std::string page_;
};

TEST_F(PageTest, HeadAndEnd) {
  Write({}, "  Board & <Co> \x01  ");
  EXPECT_EQ(page_.rfind("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">", 0),
            0u);
  EXPECT_NE(page_.find("<title>Board &amp; &lt;Co&gt; ☺</title>"), std::string::npos);
  EXPECT_NE(page_.find(".f14 { color: #55ffff; }"), std::string::npos);
  EXPECT_NE(page_.find(".b4 { background-color: #0000aa; }"), std::string::npos);
  EXPECT_EQ(page_.find("<script"), std::string::npos);
  EXPECT_EQ(page_.substr(page_.size() - 26), "</pre>\r\n</body>\r\n</html>\r\n");
}

TEST_F(PageTest, LinesAndSpans) {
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
  const std::string line = "\x1b[0;1;36mCALC.TXT     \x1b[0;37mA calculator";
  const struct {
    const char* name;
    std::optional<std::string_view> prefix;
    Link link;
    std::string block;
  } cases[] = {
      {"the name, with the prefix escaped and the target encoded",
       "http://b.example/get?a=1&f=", Link{0, 8, "calc 1.txt"},
       "<span class=\"f14\"><a href=\"http://b.example/get?a=1&amp;f=calc%201.txt\">CALC.TXT</a>"
       "     </span><span class=\"f7\">A calculator\r\n</span>"},
      {"no links without a prefix", std::nullopt, Link{0, 8, "calc.txt"},
       "<span class=\"f14\">CALC.TXT     </span><span class=\"f7\">A calculator\r\n</span>"},
      {"an empty prefix gives links beside the page", "", Link{0, 8, "calc.txt"},
       "<span class=\"f14\"><a href=\"calc.txt\">CALC.TXT</a>     </span>"
       "<span class=\"f7\">A calculator\r\n</span>"},
      {"a link over a change of colour is cut in two", "", Link{10, 5, "x"},
       "<span class=\"f14\">CALC.TXT  <a href=\"x\">   </a></span><span class=\"f7\"><a href=\"x\">A "
       "</a>calculator\r\n</span>"},
      {"a link from the first character of a span", "", Link{13, 1, "x"},
       "<span class=\"f14\">CALC.TXT     </span><span class=\"f7\"><a href=\"x\">A</a> calculator"
       "\r\n</span>"},
      {"a link to the last character of a span", "", Link{12, 1, "x"},
       "<span class=\"f14\">CALC.TXT    <a href=\"x\"> </a></span><span class=\"f7\">A calculator"
       "\r\n</span>"},
      {"a link past the line's end ends with it", "", Link{22, 30, "x"},
       "<span class=\"f14\">CALC.TXT     </span><span class=\"f7\">A calcula<a href=\"x\">tor</a>"
       "\r\n</span>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Write({line}, "T", c.prefix, &c.link, 0), c.block) << c.name;
  }
}

}  // namespace
}  // namespace html
