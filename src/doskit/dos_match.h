#pragma once
// Matching a file name against a DOS pattern. Private to doskit.
//
// Pattern and name are each split at their last dot into a name part and an
// extension (no dot, or a trailing dot: an empty extension). Each part is
// compared as if both were padded with blanks to the same length: `?` takes
// any one character or the padding, `*` takes the rest of its part (what
// follows it in the part is ignored), all else must be equal with a to z
// folded. Parts are not cut to 8 and 3 characters. On a UTF-8 board `?`
// takes one character of the name, whatever its bytes (a byte of no valid
// sequence is a character of its own).

#include <string_view>

#include "host/host.h"

namespace doskit {

// The bytes of the name's character at `at`: one on a DOS board.
inline std::size_t CharacterLength(std::string_view name, std::size_t at, host::Charset set) {
  if (set == host::Charset::Cp437) return 1;
  char32_t c = 0;
  const std::size_t length = host::Utf8Sequence(name, at, c);
  return length == 0 ? 1 : length;
}

inline bool MatchesPart(std::string_view pattern, std::string_view name, host::Charset set) {
  std::size_t p_at = 0;
  std::size_t n_at = 0;
  while (p_at < pattern.size() || n_at < name.size()) {
    const char p = p_at < pattern.size() ? pattern[p_at] : ' ';
    if (p == '*') return true;
    if (p == '?') {
      ++p_at;
      if (n_at < name.size()) n_at += CharacterLength(name, n_at, set);
      continue;
    }
    const char n = n_at < name.size() ? name[n_at] : ' ';
    if (host::FoldCase(p) != host::FoldCase(n)) return false;
    if (p_at < pattern.size()) ++p_at;
    if (n_at < name.size()) ++n_at;
  }
  return true;
}

inline bool MatchesDosPattern(std::string_view pattern, std::string_view name,
                              host::Charset set = host::Charset::Cp437) {
  const std::size_t pattern_dot = pattern.rfind('.');
  const std::size_t name_dot = name.rfind('.');
  const std::string_view pattern_base = pattern.substr(0, pattern_dot);
  const std::string_view name_base = name.substr(0, name_dot);
  const std::string_view pattern_ext =
      pattern_dot == std::string_view::npos ? std::string_view() : pattern.substr(pattern_dot + 1);
  const std::string_view name_ext =
      name_dot == std::string_view::npos ? std::string_view() : name.substr(name_dot + 1);
  return MatchesPart(pattern_base, name_base, set) && MatchesPart(pattern_ext, name_ext, set);
}

constexpr bool HasWildcard(std::string_view pattern) {
  for (char c : pattern) {
    if (c == '*' || c == '?') return true;
  }
  return false;
}

}  // namespace doskit
