#pragma once
// Matching a file name against a DOS pattern. Private to doskit.
//
// Pattern and name are each split at their last dot into a name part and an
// extension (no dot, or a trailing dot: an empty extension). Each part is
// compared as if both were padded with blanks to the same length: `?` takes
// any one character or the padding, `*` takes the rest of its part (what
// follows it in the part is ignored), all else must be equal with a to z
// folded. Parts are not cut to 8 and 3 characters.

#include <string_view>

#include "host/host.h"

namespace doskit {

constexpr bool MatchesPart(std::string_view pattern, std::string_view name) {
  const std::size_t length = pattern.size() > name.size() ? pattern.size() : name.size();
  for (std::size_t i = 0; i < length; ++i) {
    const char p = i < pattern.size() ? pattern[i] : ' ';
    if (p == '*') return true;
    if (p == '?') continue;
    const char n = i < name.size() ? name[i] : ' ';
    if (host::FoldCase(p) != host::FoldCase(n)) return false;
  }
  return true;
}

constexpr bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  const std::size_t pattern_dot = pattern.rfind('.');
  const std::size_t name_dot = name.rfind('.');
  const std::string_view pattern_base = pattern.substr(0, pattern_dot);
  const std::string_view name_base = name.substr(0, name_dot);
  const std::string_view pattern_ext =
      pattern_dot == std::string_view::npos ? std::string_view() : pattern.substr(pattern_dot + 1);
  const std::string_view name_ext =
      name_dot == std::string_view::npos ? std::string_view() : name.substr(name_dot + 1);
  return MatchesPart(pattern_base, name_base) && MatchesPart(pattern_ext, name_ext);
}

constexpr bool HasWildcard(std::string_view pattern) {
  for (char c : pattern) {
    if (c == '*' || c == '?') return true;
  }
  return false;
}

}  // namespace doskit
