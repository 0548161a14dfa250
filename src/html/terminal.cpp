// The colour state of a terminal, read from a listing's ANSI sequences.

#include <algorithm>
#include <cstring>
#include <cstddef>
#include <string_view>
#include <vector>

#include "html/html.h"

namespace html {
namespace {

constexpr char kEsc = 27;
// Parameters beyond these are read and ignored, and a number stops growing
// at kMaxNumber: no sequence can overflow the state it is read into.
constexpr std::size_t kMaxParameters = 16;
constexpr int kMaxNumber = 9999;

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

}  // namespace

Colours Terminal::Shown() const {
  std::uint8_t text = reverse_ ? background_ : foreground_;
  const std::uint8_t back = reverse_ ? foreground_ : background_;
  if (bold_) text = static_cast<std::uint8_t>(text + kBright);
  return Colours{text, back, blink_};
}

void Terminal::ApplySgr(const int* parameters, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const int p = parameters[i];
    if (p == 0) {
      foreground_ = 7;
      background_ = 0;
      bold_ = blink_ = reverse_ = false;
    } else if (p == 1) {
      bold_ = true;
    } else if (p == 5) {
      blink_ = true;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p >= 30 && p <= 37) {
      foreground_ = static_cast<std::uint8_t>(p - 30);
    } else if (p >= 40 && p <= 47) {
      background_ = static_cast<std::uint8_t>(p - 40);
    }
  }
}

void Terminal::Read(std::string_view line, std::vector<Segment>& segments) {
  segments.clear();
  const std::size_t n = line.size();
  auto byte = [&line](std::size_t i) { return static_cast<unsigned char>(line[i]); };
  std::size_t textFrom = 0;
  std::size_t i = 0;
  while (i < n) {
    const void* esc = std::memchr(line.data() + i, kEsc, n - i);
    if (esc == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const char*>(esc) - line.data());
    if (i > textFrom) segments.push_back({Shown(), textFrom, i - textFrom});

    // i stands on ESC; j walks the sequence.
    std::size_t j = i + 1;
    if (j < n && line[j] == '[') {
      int parameters[kMaxParameters];
      std::size_t count = 0;
      int number = 0;
      bool privateMarker = false;
      for (++j; j < n && InRange(byte(j), 0x30, 0x3F); ++j) {
        const unsigned char c = byte(j);
        if (c >= '0' && c <= '9') {
          number = std::min(number * 10 + (c - '0'), kMaxNumber);
        } else if (c == ';') {
          if (count < kMaxParameters) parameters[count++] = number;
          number = 0;
        } else {
          privateMarker = true;
        }
      }
      bool intermediate = false;
      for (; j < n && InRange(byte(j), 0x20, 0x2F); ++j) intermediate = true;
      if (j < n && InRange(byte(j), 0x40, 0x7E)) {
        if (line[j] == 'm' && !privateMarker && !intermediate) {
          if (count < kMaxParameters) parameters[count++] = number;
          ApplySgr(parameters, count);
        }
        ++j;
      }
      // Otherwise the sequence is cut short by the line's end or broken by
      // the byte at j, which is read again as text.
    } else {
      while (j < n && InRange(byte(j), 0x20, 0x2F)) ++j;
      if (j < n && InRange(byte(j), 0x30, 0x7E)) ++j;
    }
    i = j;
    textFrom = j;
  }
  if (n > textFrom) segments.push_back({Shown(), textFrom, n - textFrom});
}

}  // namespace html
