/*
 * Pins the exact bytes of the colour prefix, empty colour included.
 */
#include <gtest/gtest.h>
#include "board/board.h"

namespace board {
namespace {

TEST(WrapColour, EscapeSequence) {
  EXPECT_EQ(WrapColour("1;33"), "\x1b[0;1;33m");
  EXPECT_EQ(WrapColour(""), "\x1b[0;m");
}

}  // namespace
}  // namespace board
