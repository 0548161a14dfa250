/*
 * Checks how file names fold, rise to capitals and are counted under both character sets of the
 * board, and how a single UTF-8 sequence is decoded and encoded back. The character set is a
 * setting of the host that outlives a test, so the UTF-8 tests share a fixture that switches it
 * before each test and puts code page 437 back afterwards. The DOS test asserts that code page 437
 * is in force before it compares anything.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/host.h"

namespace host {
namespace {

class Utf8Board : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test's body, so no UTF-8 expectation runs on a
  // DOS board; TearDown still runs.
  void SetUp() override { ASSERT_TRUE(SetCharset(Charset::Utf8)); }
  void TearDown() override { SetCharset(Charset::Cp437); }
};

TEST(Charset, DosBoardFoldsAToZAlone) {
  ASSERT_EQ(BoardCharset(), Charset::Cp437);
  EXPECT_EQ(FoldName("k\xFCltur.zip"), "K\xFCLTUR.ZIP");
  EXPECT_EQ(CapitalName("k\xC3\xBCltur.zip"), "K\xC3\xBCLTUR.ZIP");
  // Each byte is one character here: k, the two bytes C3 BC and the eight of "ltur.zip" make 11.
  // The UTF-8 board counts the same text as 10.
  EXPECT_EQ(CharacterCount("k\xC3\xBCltur.zip"), 11u);
}

TEST_F(Utf8Board, NamesFoldBeyondAscii) {
  struct Case {
    const char* what;
    std::string_view a, b;
  };
  // A hex escape swallows every hex digit behind it, so a literal is split where the next letter
  // is one, as between \x9C and the B of BERSETZ.
  const Case equal[] = {
      {"German", "\xC3\x9C" "BERSETZ.ZIP", "\xC3\xBC" "bersetz.zip"},
      {"Greek, final sigma too", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1\xCF\x82"},
      {"Cyrillic", "\xD0\x96\xD0\xA3\xD0\xA0\xD0\x9D\xD0\x90\xD0\x9B", "\xD0\xB6\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB"},
      {"the Kelvin sign", "\xE2\x84\xAA" "ELVIN", "kelvin"},
      {"the long s", "\xC5\xBF" "OFT", "soft"},
      {"capital sharp s", "STRA\xE1\xBA\x9E" "E", "stra\xC3\x9F" "e"},
      {"ASCII as before", "readme.txt", "README.TXT"},
  };
  for (const Case& c : equal) EXPECT_EQ(FoldName(c.a), FoldName(c.b)) << c.what;
  const Case different[] = {
      {"dotless i is Turkish only", "\xC4\xB1", "i"},
      {"dotted capital I", "\xC4\xB0", "I"},
      {"an invalid byte compares as itself", "\xFC" "bersetz", "\xC3\xBC" "bersetz"},
      {"two invalid bytes", "\xFC", "\xDC"},
  };
  for (const Case& c : different) EXPECT_NE(FoldName(c.a), FoldName(c.b)) << c.what;
  // The letters on both sides of an invalid byte still fold, and the byte itself passes through.
  EXPECT_EQ(FoldName("a\xFF" "b"), "A\xFF" "B");
}

TEST_F(Utf8Board, CapitalsOneCharacterForOne) {
  EXPECT_EQ(CapitalName("k\xC3\xBCltur.zip"), "K\xC3\x9CLTUR.ZIP");
  EXPECT_EQ(CapitalName("stra\xC3\x9F" "e"), "STRA\xC3\x9F" "E");  // no single capital: stays
  // The medial sigma CF 83 and the final sigma CF 82 share the capital CE A3, so the small
  // spelling cannot be won back from the raised one.
  EXPECT_EQ(CapitalName("\xCF\x83\xCE\xBF\xCF\x82"), "\xCE\xA3\xCE\x9F\xCE\xA3");
  EXPECT_EQ(CapitalName("bad\xC3"), "BAD\xC3");
  EXPECT_EQ(CapitalName("\xC4\xB1"), "\xC4\xB1");  // the dotless i keeps its case, as it folds
  // A name raised so still folds as the host's spelling does.
  EXPECT_EQ(FoldName(CapitalName("stra\xC3\x9F" "e")), FoldName("stra\xC3\x9F" "e"));
}

TEST_F(Utf8Board, CountsCharacters) {
  EXPECT_EQ(CharacterCount("k\xC3\xBCltur.zip"), 10u);
  // Three bytes for U+20AC and four for U+1F600: seven bytes, two characters.
  EXPECT_EQ(CharacterCount("\xE2\x82\xAC\xF0\x9F\x98\x80"), 2u);
  EXPECT_EQ(CharacterCount("\xC3"), 1u);
  EXPECT_EQ(CharacterCount("\xE2\x82"), 2u);  // a cut sequence: each byte one
}

TEST(Utf8Sequence, ValidAndInvalid) {
  struct Case {
    std::string_view bytes;
    std::size_t length;
    char32_t c;
  };
  // Length 0 marks bytes that are no valid sequence. Decoded blindly, C0 AF would give the slash
  // U+002F, ED A0 80 would give U+D800 and F4 90 80 80 would give 0x110000.
  const Case cases[] = {
      {"A", 1, 'A'},
      {"\xC3\xBC", 2, 0xFC},
      {"\xE2\x82\xAC", 3, 0x20AC},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xC0\xAF", 0, 0},          // overlong
      {"\xE0\x80\xAF", 0, 0},      // overlong
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xC3", 0, 0},              // cut short
      {"\xC3" "A", 0, 0},          // not a continuation byte
      {"\x80", 0, 0},              // a lone continuation byte
  };
  for (const Case& k : cases) {
    char32_t c = 0;
    EXPECT_EQ(Utf8Sequence(k.bytes, 0, c), k.length) << k.bytes;
    // Only a valid sequence has a character to compare; encoding it again must give the very bytes
    // it was read from.
    if (k.length != 0) {
      EXPECT_EQ(c, k.c);
      std::string back;
      AppendUtf8(back, c);
      EXPECT_EQ(back, k.bytes);
    }
  }
}

}  // namespace
}  // namespace host
