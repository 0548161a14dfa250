// The text operations shared by every part of the system.

#include <algorithm>
#include <cstring>

#include "host/host.h"
#include "textio/textio.h"

namespace textio {
namespace {

// A length of exactly kMaxText passes. The caller's site is handed on so that the error names the
// place that called the text operation, not this helper.
void CheckLength(std::size_t length, const CallSite& site) {
  if (length > kMaxText) Fail(err::kIllegalFunctionCall, site);
}

}  // namespace

int Compare(std::string_view a, std::string_view b) {
  std::size_t common = std::min(a.size(), b.size());
  // An empty view may hold a null data pointer, which memcmp must not be given even for zero
  // bytes.
  if (common > 0) {
    int c = std::memcmp(a.data(), b.data(), common);  // memcmp compares unsigned bytes
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

Text Capitals(std::string_view s) {
  Text out(s);
  for (char& c : out) c = host::FoldCase(c);
  return out;
}

Text Left(std::string_view s, long n, CallSite site) {
  // Unchecked, -1 would become a huge unsigned count and yield the whole text.
  if (n < 0) Fail(err::kIllegalFunctionCall, site);
  return Text(s.substr(0, static_cast<std::size_t>(n)));
}

Text Mid(std::string_view s, long p, CallSite site) {
  if (p < 1) Fail(err::kIllegalFunctionCall, site);
  // substr throws std::out_of_range when its start exceeds the size, as position 5 of "abc" would.
  if (static_cast<std::size_t>(p) > s.size()) return Text();
  return Text(s.substr(static_cast<std::size_t>(p - 1)));
}

Text Mid(std::string_view s, long p, long n, CallSite site) {
  if (p < 1 || n < 0) Fail(err::kIllegalFunctionCall, site);
  if (static_cast<std::size_t>(p) > s.size()) return Text();
  return Text(s.substr(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(n)));
}

long Instr(long p, std::string_view a, std::string_view b, CallSite site) {
  if (p < 1) Fail(err::kIllegalFunctionCall, site);
  if (a.empty()) return 0;
  auto start = static_cast<std::size_t>(p - 1);
  // Settled before the search, because find matches an empty b even at the very end: "abc" with p
  // = 4 would give 4 instead of 0.
  if (b.empty()) return static_cast<std::size_t>(p) <= a.size() ? p : 0;
  if (start >= a.size()) return 0;
  auto found = a.find(b, start);
  return found == std::string_view::npos ? 0 : static_cast<long>(found + 1);
}

Text Chr(long code, CallSite site) {
  if (code < 0 || code > 255) Fail(err::kIllegalFunctionCall, site);
  return Text(1, static_cast<char>(static_cast<unsigned char>(code)));
}

Text Blanks(long n, CallSite site) {
  if (n < 0) Fail(err::kIllegalFunctionCall, site);
  CheckLength(static_cast<std::size_t>(n), site);
  return Text(static_cast<std::size_t>(n), ' ');
}

Text TrimLeading(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  // For a text of blanks alone i equals the size, which substr accepts and answers with an empty
  // text.
  return Text(s.substr(i));
}

std::int16_t Word16(std::string_view s, CallSite site) {
  if (s.size() < 2) Fail(err::kIllegalFunctionCall, site);
  auto b = [&](std::size_t i) { return static_cast<std::uint16_t>(static_cast<unsigned char>(s[i])); };
  // Widening through unsigned char keeps a low byte of 0x80 or more from spreading sign bits into
  // the high byte. Bytes 00 80 give 0x8000, which is -32768.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b(0) | (b(1) << 8)));
}

std::int32_t Word32(std::string_view s, CallSite site) {
  if (s.size() < 4) Fail(err::kIllegalFunctionCall, site);
  std::uint32_t v = 0;
  // Starts at the last byte, so each shift moves the more significant ones up: 01 00 00 80 gives
  // 0x80000001, or -2147483647.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(v);
}

Text Join(std::string_view a, std::string_view b, CallSite site) {
  CheckLength(a.size() + b.size(), site);
  Text out;
  out.reserve(a.size() + b.size());
  out.append(a);
  out.append(b);
  return out;
}

void AppendTo(Text& to, std::string_view more, CallSite site) {
  // Checked before the append, so a failure leaves the destination unchanged.
  CheckLength(to.size() + more.size(), site);
  to.append(more);
}

}  // namespace textio
