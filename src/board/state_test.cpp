#include <gtest/gtest.h>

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

}  // namespace
}  // namespace board
