/*
 * Checks that listings take over their settings at construction, and that lines then reach the
 * outputs whose channel is open. The first two tests look at flags and colours without opening a
 * file. The others open a channel on a file in a scratch directory, store its number in the
 * listing, write, and compare what the file holds with the expected text. The channel is closed
 * before that, since the file is read back through a separate stream.
 */
#include "listings/listings.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace listings {
namespace {

namespace fs = std::filesystem;

class ListingsTest : public ::testing::Test {
 protected:
  // Channels belong to textio and not to the fixture, so one left open by a test that ends early
  // would stay open into the next.
  void TearDown() override {
    textio::CloseAll();
  }
  // Read as binary, so that the \r\n line ends are compared as written.
  static std::string Contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Members are initialised in the order they are declared: scratch_ must stand before dir_, which
  // calls it.
  support::ScratchDir scratch_{"listings"};
  const std::string dir_ = scratch_.Dir();
};

TEST(Listings, TheColoursAreWrappedAndTheSettingsLeftAsRead) {
  board::Settings settings;
  settings.asciiEnabled = false;
  settings.ansiEnabled = true;
  settings.colours = {"1;36", "0;32", "0;33", "0;37", "1;31", ""};
  Listings listings(settings);
  EXPECT_FALSE(listings.ascii.enabled);
  EXPECT_TRUE(listings.ansi.enabled);
  EXPECT_TRUE(listings.AnyEnabled());
  EXPECT_EQ(listings.ansi.channel, 0);  // nothing is opened
  const board::ColourSet& c = listings.colours;
  EXPECT_EQ(c.nameColour, "\x1b[0;1;36m");
  EXPECT_EQ(c.sizeColour, "\x1b[0;0;32m");
  EXPECT_EQ(c.dateColour, "\x1b[0;0;33m");
  EXPECT_EQ(c.descColour, "\x1b[0;0;37m");
  EXPECT_EQ(c.missingColour, "\x1b[0;1;31m");
  // An empty colour still gives a whole sequence, with nothing between the fixed start and the
  // closing m.
  EXPECT_EQ(c.textColour, "\x1b[0;m");
  // Wrapping in place would wrap the colours twice for a second Listings built from the same
  // settings.
  EXPECT_EQ(settings.colours.nameColour, "1;36");
}

TEST(Listings, TheWebListingAloneStillWantsTheAnsiLines) {
  board::Settings settings;
  settings.htmlEnabled = true;
  settings.htmlLinks = true;
  Listings listings(settings);
  EXPECT_TRUE(listings.AnyEnabled());
  EXPECT_FALSE(listings.ansi.enabled);
  EXPECT_FALSE(listings.AnsiLinesWanted());  // not before the page is open
  // The number only stands for an open page; nothing is written to it here.
  listings.web.channel = 7;
  EXPECT_TRUE(listings.AnsiLinesWanted());
  EXPECT_TRUE(listings.WebLinks());
  settings.htmlEnabled = false;  // HTMLBASE alone makes no page
  // The enabled flags are copied at construction, so the changed setting shows only in a new
  // object.
  const Listings none(settings);
  EXPECT_FALSE(none.AnyEnabled());
  EXPECT_FALSE(none.WebLinks());
}

// An ANSI line reaches the web listing row by row, whatever line end its
// continuation lines or a quoted template text hold; the link (here on the
// first character) stays on the first row.
TEST_F(ListingsTest, AnsiLinesReachTheWebListingRowByRow) {
  const std::string page_name = dir_ + "/page.htm";
  // "\r\n" is one line end, but "\n\r" is two: in the last case \n ends "a", \r ends an empty row,
  // and "b" is the third. A line end at the very end leaves an empty last row.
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
    board::Settings settings;
    settings.htmlEnabled = true;
    Listings listings(settings);
    listings.web.channel = textio::FreeChannel();
    textio::OpenText(page_name, textio::OpenMode::Output, listings.web.channel);
    listings.page.Begin(listings.web.channel, "");
    const html::Link link{0, 1, "x"};
    listings.AnsiLine(c.line, &link);
    listings.page.End();
    textio::CloseChannel(listings.web.channel);

    std::ifstream in(page_name, std::ios::binary);
    const std::string page(std::istreambuf_iterator<char>(in), {});
    // 7 skips the opening pre tag, 5 characters, and its line end, 2.
    const std::size_t from = page.find("<pre>\r\n") + 7;
    std::string rows = page.substr(from, page.find("</pre>") - from);
    // Without the colour's span around the rows.
    for (const std::string tag : {"<span class=\"f7\">", "</span>"}) {
      // Only the first of each tag is cut, so a second span would show as a mismatch.
      const std::size_t at = rows.find(tag);
      if (at != std::string::npos) rows.erase(at, tag.size());
    }
    EXPECT_EQ(rows, c.rows) << c.line;
  }
}

TEST_F(ListingsTest, BlockGoesToTheOpenListings) {
  board::Config config;
  config.header.lines = {{"Head !D", "\x1b[0;1m"}, {"", "\x1b[0;m"}};
  const board::Counters counters;
  const board::Scope scope{config, counters, 0, nullptr};
  Listings listings(config.settings);
  std::string ascii = dir_ + "/A.TXT", ansi = dir_ + "/A.ANS";
  struct Case {
    bool ascii, ansi;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    // Every case uses the same two paths; a file left from the case before would spoil the
    // existence checks.
    fs::remove(ascii);
    fs::remove(ansi);
    listings.ascii = {c.ascii, 0, ascii};
    listings.ansi = {c.ansi, 0, ansi};
    if (c.ascii) {
      listings.ascii.channel = textio::FreeChannel();
      textio::OpenText(ascii, textio::OpenMode::Output, listings.ascii.channel);
    }
    if (c.ansi) {
      listings.ansi.channel = textio::FreeChannel();
      textio::OpenText(ansi, textio::OpenMode::Output, listings.ansi.channel);
    }
    listings.Block(config.header, scope);
    listings.Block(config.footer, scope);  // no lines: nothing
    textio::CloseAll();
    EXPECT_EQ(fs::exists(ascii), c.ascii);
    EXPECT_EQ(fs::exists(ansi), c.ansi);
    if (c.ascii) {
      // "!D" becomes " 0 " with its own blanks, hence two blanks after "Head". The empty second
      // line still writes its line end.
      EXPECT_EQ(Contents(ascii), "Head  0 \r\n\r\n");
    }
    if (c.ansi) {
      EXPECT_EQ(Contents(ansi), "\x1b[0;1mHead  0 \r\n\x1b[0;m\r\n");
    }
  }
}

}  // namespace
}  // namespace listings
