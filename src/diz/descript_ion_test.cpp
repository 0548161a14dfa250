/*
 * Feeds DESCRIPT.ION text held in strings to the reader, the line writer and the merge, with no
 * file involved. The reader's cases fix what counts as name, text and kept line; the writer's
 * output is then read back, and the merge is checked byte for byte, since it relies on both to
 * decide which old lines stay as they were.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "diz/diz.h"

namespace diz {
namespace {

// A simple NameKey for the merge: a to z lose 32 ('a' 97 becomes 'A' 65) and other bytes stay, so
// GAME.ZIP and game.zip name one file.
std::string AsciiKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return key;
}

TEST(DescriptIon, ReadsEachLineForm) {
  struct Case {
    const char* what;
    std::string line;
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"a plain name", "game.zip A great game", "game.zip", "A great game"},
      {"a quoted name with blanks", "\"My Upload.zip\" Holiday photos", "My Upload.zip", "Holiday photos"},
      {"only the one blank after the name goes", "a.txt   indented", "a.txt", "  indented"},
      {"a program's tag is no part of the text", "a.txt Notes\x04\x1A" "TAGDATA", "a.txt", "Notes"},
      {"the multi-line form", "a.zip Line one\\nLine two\\n\\nfour\x04\xC2", "a.zip",
       "Line one\nLine two\n\nfour"},
      {"backslash n without the multi-line mark stays", "a.zip C:\\new", "a.zip", "C:\\new"},
      {"a name alone", "bare.zip", "bare.zip", ""},
      {"a quote that does not close", "\"open name", "open name", ""},
  };
  for (const Case& c : cases) {
    // The entries own their strings, so they outlive the temporary passed in here.
    const std::vector<DescriptIonEntry> got = ReadDescriptIon(c.line + "\r\n");
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].name, c.name) << c.what;
    EXPECT_EQ(got[0].text, c.text) << c.what;
    EXPECT_EQ(got[0].line, c.line) << c.what;
  }
}

TEST(DescriptIon, SplitsAtEitherLineEndAndStopsAtCtrlZ) {
  // The literal is split after \x1A because the d of "d.zip" is a hex digit and would join the
  // escape.
  const auto got = ReadDescriptIon("a.zip one\r\n\r\n   \nb.zip two\nc.zip three\r\n\x1A" "d.zip four\r\n");
  // The empty line and the line of blanks give no entry, and d.zip stands behind the Ctrl-Z.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].text, "one");
  EXPECT_EQ(got[1].name, "b.zip");
  EXPECT_EQ(got[2].text, "three");
}

TEST(DescriptIon, LinesRoundTrip) {
  EXPECT_EQ(DescriptIonLine("a.zip", {"Just one"}), "a.zip Just one");
  EXPECT_EQ(DescriptIonLine("My File.zip", {"one", "two"}), "\"My File.zip\" one\\ntwo\x04\xC2");
  // The empty middle line becomes two backslash-n pairs in a row, which must come back as two line
  // ends.
  const auto back = ReadDescriptIon(DescriptIonLine("My File.zip", {"one", "", "three"}));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].name, "My File.zip");
  EXPECT_EQ(back[0].text, "one\n\nthree");
}

TEST(DescriptIon, MergeWritesTheWantedLinesAndKeepsTheOthers) {
  const std::string old =
      "zeta.zip Not in the catalogue\r\n"
      "GAME.ZIP An old text\r\n"
      "keep.txt Same text\x04\x1A" "tag\r\n"
      "\"other file\" also not named\r\n";
  const std::vector<DescriptIonWanted> wanted = {
      {"keep.txt", {"Same text"}},
      {"game.zip", {"A new text", "second line"}},
      {"new.arj", {"Brand new"}},
  };
  // keep.txt matches in name and text, so its old line survives with its tag. GAME.ZIP has the
  // same key as game.zip but differs, so its line is written anew in the wanted spelling; the two
  // names not wanted follow in their old order.
  const std::string merged = MergeDescriptIon(old, wanted, AsciiKey);
  EXPECT_EQ(merged,
            "keep.txt Same text\x04\x1A" "tag\r\n"
            "game.zip A new text\\nsecond line\x04\xC2\r\n"
            "new.arj Brand new\r\n"
            "zeta.zip Not in the catalogue\r\n"
            "\"other file\" also not named\r\n");
  // A second merge of the same changes nothing.
  EXPECT_EQ(MergeDescriptIon(merged, wanted, AsciiKey), merged);
}

TEST(DescriptIon, MergeKeepsTheOldLineEnds) {
  // The byte before the first LF is 'd', not CR, so the new line gets a bare LF too.
  EXPECT_EQ(MergeDescriptIon("x.zip old\n", {{"y.zip", {"new"}}}, AsciiKey), "y.zip new\nx.zip old\n");
  // An empty old file has no LF to copy from, and CR LF is used.
  EXPECT_EQ(MergeDescriptIon("", {{"y.zip", {"new"}}}, AsciiKey), "y.zip new\r\n");
}

}  // namespace
}  // namespace diz
