/*
 * Checks that board bytes decode to the expected UTF-8, with control bytes shown as glyphs or
 * kept, and that ANSI sequences drop out of a text.
 */
#include <gtest/gtest.h>

#include <string>

#include "html/html.h"

namespace html {
namespace {

TEST(DecodeTest, ControlBytesAsGlyphsOrKept) {
  // The length is given because the text holds a NUL, at which a plain literal would end.
  const std::string text("a\x01\t\x1b\x7f\x82\xff\x00z", 9);
  std::string glyphs;
  AppendDecoded(glyphs, text, Controls::Glyphs);
  EXPECT_EQ(glyphs, "a☺○←⌂é\u00A0 z");
  std::string kept;
  AppendDecoded(kept, text, Controls::Kept);
  EXPECT_EQ(kept, std::string("a\x01\t\x1b\x7f" "é\u00A0", 9) + std::string(1, '\0') + "z");
}

TEST(WithoutSequencesTest, SequencesDropped) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"\x1b[1;33mArea 1\x1b[0m - \x1b[2JFiles", "Area 1 - Files"},
      {"cut short \x1b[1;3", "cut short "},
      {"broken \x1b[1\x01x", "broken \x01x"},
      {"\x1b" "7saved\x1b" "8", "saved"},
  };
  for (const auto& c : cases) {
    // The leading bracket shows that the function appends and leaves what is already there.
    std::string out = "[";
    AppendWithoutSequences(out, c.in);
    EXPECT_EQ(out, std::string("[") + c.out) << c.in;
  }
}

}  // namespace
}  // namespace html
