/*
 * Checks how the listings take their setup from the settings and how coloured lines become rows of
 * the web page. Configure works on plain Settings values, so flags and colour prefixes are read
 * straight off the Listings object with nothing opened. Row splitting needs real output: a page is
 * begun on an open channel, given one line, ended, closed, and then read back from a temporary
 * directory.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "board/board.h"

namespace board {
namespace {

TEST(WrapColour, EscapeSequence) {
  EXPECT_EQ(WrapColour("1;33"), "\x1b[0;1;33m");
  EXPECT_EQ(WrapColour(""), "\x1b[0;m");
}

TEST(Listings, ConfigureWrapsTheColoursAndLeavesTheSettingsAsRead) {
  Settings settings;
  settings.asciiEnabled = false;
  settings.ansiEnabled = true;
  settings.colours = {"1;36", "0;32", "0;33", "0;37", "1;31", ""};
  Listings listings;
  listings.Configure(settings);
  EXPECT_FALSE(listings.ascii.enabled);
  EXPECT_TRUE(listings.ansi.enabled);
  EXPECT_TRUE(listings.AnyEnabled());
  EXPECT_EQ(listings.ansi.channel, 0);  // nothing is opened
  const ColourSet& c = listings.colours;
  EXPECT_EQ(c.nameColour, "\x1b[0;1;36m");
  EXPECT_EQ(c.sizeColour, "\x1b[0;0;32m");
  EXPECT_EQ(c.dateColour, "\x1b[0;0;33m");
  EXPECT_EQ(c.descColour, "\x1b[0;0;37m");
  EXPECT_EQ(c.missingColour, "\x1b[0;1;31m");
  EXPECT_EQ(c.textColour, "\x1b[0;m");
  EXPECT_EQ(settings.colours.nameColour, "1;36");
}

// AnsiLine also feeds the web page, so the coloured lines must be made even when the ANSI listing
// itself is off.
TEST(Listings, TheWebListingAloneStillWantsTheAnsiLines) {
  Settings settings;
  settings.htmlEnabled = true;
  settings.htmlLinks = true;
  Listings listings;
  listings.Configure(settings);
  EXPECT_TRUE(listings.AnyEnabled());
  EXPECT_FALSE(listings.ansi.enabled);
  EXPECT_TRUE(listings.AnsiLinesWanted());
  EXPECT_TRUE(listings.WebLinks());
  // htmlLinks stays true here, so WebLinks() has to depend on the page being enabled as well, and
  // Configure has to clear a flag that an earlier call set.
  settings.htmlEnabled = false;  // HTMLBASE alone makes no page
  listings.Configure(settings);
  EXPECT_FALSE(listings.AnyEnabled());
  EXPECT_FALSE(listings.WebLinks());
}

// An ANSI line reaches the web listing row by row, whatever line end its
// continuation lines or a quoted template text hold; the link (here on the
// first character) stays on the first row.
TEST(Listings, AnsiLinesReachTheWebListingRowByRow) {
  // mkdtemp overwrites the X's in place, so this must be a writable array; afterwards it holds the
  // directory's name.
  char pattern[] = "/tmp/qelt-listings-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string page_name = std::string(pattern) + "/page.htm";
  const struct {
    const char* line;
    const char* rows;
  } cases[] = {
      {"", "\r\n"},
      {"one", "<a href=\"x\">o</a>ne\r\n"},
      {"a\r\nb", "<a href=\"x\">a</a>\r\nb\r\n"},
      {"a\rb\nc\r\n", "<a href=\"x\">a</a>\r\nb\r\nc\r\n\r\n"},
      {"a\n\rb", "<a href=\"x\">a</a>\r\n\r\nb\r\n"},
  };
  for (const auto& c : cases) {
    Settings settings;
    settings.htmlEnabled = true;
    Listings listings;
    listings.Configure(settings);
    listings.web.channel = textio::FreeChannel();
    textio::OpenText(page_name, textio::OpenMode::Output, listings.web.channel);
    listings.page.Begin(listings.web.channel, "", "");
    const html::Link link{0, 1, "x"};
    listings.AnsiLine(c.line, &link);
    listings.page.End();
    textio::CloseChannel(listings.web.channel);

    std::ifstream in(page_name, std::ios::binary);
    const std::string page(std::istreambuf_iterator<char>(in), {});
    // Seven is "<pre>" (5) plus CR LF (2), so the rows start right behind them.
    const std::size_t from = page.find("<pre>\r\n") + 7;
    std::string rows = page.substr(from, page.find("</pre>") - from);
    // Without the colour's span around the rows.
    for (const std::string tag : {"<span class=\"f7\">", "</span>"}) {
      const std::size_t at = rows.find(tag);
      if (at != std::string::npos) rows.erase(at, tag.size());
    }
    // EXPECT rather than ASSERT lets the loop finish after a mismatch, so the directory is still
    // removed.
    EXPECT_EQ(rows, c.rows) << c.line;
  }
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace board
