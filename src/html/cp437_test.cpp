#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>

#include "html/html.h"

namespace html {
namespace {

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// The C library's own CP437 converter, for one byte.
std::string Iconv(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "(no converter)";
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* in_at = in;
  char* out_at = out;
  std::size_t in_left = 1;
  std::size_t out_left = sizeof out;
  const std::size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) return "(not converted)";
  return std::string(out, static_cast<std::size_t>(out_at - out));
}

// The glyphs that bytes 0 to 31 and 127 show on the PC's screen; no
// converter maps them, as for a converter they are control characters.
constexpr char32_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00..07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08..0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10..17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18..1F
};
constexpr char32_t kGlyph127 = 0x2302;

TEST(Cp437Test, EveryByte) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    std::string expected;
    if (b < 32) {
      expected = Utf8(kControlGlyphs[b]);
    } else if (b == 127) {
      expected = Utf8(kGlyph127);
    } else {
      expected = Iconv(byte);
    }
    EXPECT_EQ(Utf8Of(byte), expected) << "byte " << b;
  }
}

// A few bytes that converters and fonts get wrong, written out by name.
TEST(Cp437Test, BytesOftenMistaken) {
  const struct {
    unsigned char byte;
    char32_t character;
  } cases[] = {
      {0xE1, 0x00DF},  // sharp s, which doubles as beta
      {0xE6, 0x00B5},  // micro sign
      {0xEE, 0x03B5},  // small epsilon
      {0xF9, 0x2219},  // bullet operator
      {0xFA, 0x00B7},  // middle dot
      {0xFF, 0x00A0},  // no-break space
      {0x9E, 0x20A7},  // peseta sign
      {0xC4, 0x2500},  // box drawing light horizontal
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8Of(c.byte), Utf8(c.character)) << "byte " << int{c.byte};
  }
}

}  // namespace
}  // namespace html
