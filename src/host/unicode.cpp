// The board's character set: names compared and raised by the letters a to z
// alone on a DOS board, by Unicode's simple case mappings on a UTF-8 board.
// The mappings are the C library's, read from its C.UTF-8 locale.

#include <locale.h>
#include <wctype.h>

#include <string>
#include <string_view>

#include "host/host.h"

namespace host {
namespace {

// State: the board's character set, set once from the configuration.
Charset charset = Charset::Cp437;

// The C library's UTF-8 character classes, or null when it has none.
locale_t Utf8Locale() {
  // State: made on first use and kept for the life of the process.
  static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

unsigned char Byte(std::string_view text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

// The dotted and the dotless i fold to themselves: their pairs with i and I
// belong to Turkish, which simple case folding leaves out.
bool KeepsItsCase(char32_t c) { return c == 0x130 || c == 0x131; }

// A DOS board's capitals: a to z raised, every other byte as it is.
std::string CapitalsAToZ(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = FoldCase(c);
  return out;
}

template <typename Map>
std::string MapEachCharacter(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t c = 0;
    const std::size_t length = Utf8Sequence(text, at, c);
    if (length == 0) {  // a byte of no valid sequence stays as it is
      out.push_back(text[at++]);
      continue;
    }
    AppendUtf8(out, map(c));
    at += length;
  }
  return out;
}

}  // namespace

bool SetCharset(Charset set) {
  if (set == Charset::Utf8 && Utf8Locale() == static_cast<locale_t>(nullptr)) return false;
  charset = set;
  return true;
}

Charset BoardCharset() { return charset; }

std::size_t Utf8Sequence(std::string_view text, std::size_t at, char32_t& c) {
  const unsigned char b0 = Byte(text, at);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  std::size_t length;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    c = b0 & 0x1Fu;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    c = b0 & 0x0Fu;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    c = b0 & 0x07u;
    min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = Byte(text, at + i);
    if ((b & 0xC0u) != 0x80u) return 0;
    c = (c << 6) | (b & 0x3Fu);
  }
  // Overlong forms, UTF-16 surrogates and numbers past U+10FFFF are no
  // characters.
  if (c < min || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  return length;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string FoldName(std::string_view name) {
  if (charset == Charset::Cp437) return CapitalsAToZ(name);
  const locale_t locale = Utf8Locale();
  // Lower, then upper: the characters that have several lower forms (the
  // final sigma, the long s, the Kelvin sign) meet in one, and ASCII letters
  // fold to the capitals of a DOS board.
  return MapEachCharacter(name, [locale](char32_t c) {
    if (KeepsItsCase(c)) return c;
    const wint_t lower = ::towlower_l(static_cast<wint_t>(c), locale);
    return static_cast<char32_t>(::towupper_l(lower, locale));
  });
}

void FoldNameInPlace(std::string& name) {
  if (charset == Charset::Cp437) {
    for (char& c : name) c = FoldCase(c);
  } else {
    name = FoldName(name);
  }
}

std::string CapitalName(std::string_view name) {
  if (charset == Charset::Cp437) return CapitalsAToZ(name);
  const locale_t locale = Utf8Locale();
  return MapEachCharacter(name, [locale](char32_t c) {
    if (KeepsItsCase(c)) return c;  // so that the name still folds as it did
    return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), locale));
  });
}

std::size_t CharacterCount(std::string_view text) {
  if (charset == Charset::Cp437) return text.size();
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t c = 0;
    const std::size_t length = Utf8Sequence(text, at, c);
    at += length == 0 ? 1 : length;
    ++count;
  }
  return count;
}

}  // namespace host
