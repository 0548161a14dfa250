// The character forms of numbers and templates.
//
// A template is read from its start; characters that belong to no field are
// written as they stand. Fields:
//   &            the whole text
//   !            the first character of the text (a blank for an empty text)
//   \  ...  \    a backslash, k blanks, a backslash: the text left-aligned in
//                k + 2 positions, cut or filled with blanks
//   ##.##        a number field: P "#" for the integer part, then optionally
//                "." and D "#" for the decimals; ".#" starts a field too
//   _x           the character x as it stands
// A backslash not followed by blanks and a closing backslash is an ordinary
// character, and so are the sign, comma, currency, asterisk and exponent
// markers, which the listing lines never use.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "textio/forms.h"

namespace textio::internal {
namespace {

constexpr int kMaxFieldPositions = 24;

// ------------------------------------------------------------ exact decimals

// A non-negative number as decimal digits: `whole` without leading zeros
// ("" for a value below 1), `fraction` as many digits as the value has.
struct Decimal {
  std::string whole;
  std::string fraction;
};

// A big non-negative integer in base 10^9, least significant limb first:
// enough to expand a float exactly (at most about 150 digits).
class BigNumber {
 public:
  explicit BigNumber(std::uint64_t v) {
    do {
      limbs_.push_back(static_cast<std::uint32_t>(v % kBase));
      v /= kBase;
    } while (v != 0);
  }
  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      std::uint64_t p = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(p % kBase);
      carry = p / kBase;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  std::string Digits() const {
    std::string s = std::to_string(limbs_.back());
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
      std::string part = std::to_string(limbs_[i]);
      s.append(9 - part.size(), '0');
      s += part;
    }
    return s;
  }

 private:
  static constexpr std::uint32_t kBase = 1000000000u;
  std::vector<std::uint32_t> limbs_;
};

std::string StripLeadingZeros(std::string s) {
  std::size_t first = s.find_first_not_of('0');
  return first == std::string::npos ? std::string() : s.substr(first);
}

// The exact decimal expansion of |v| (a finite double, which holds every
// float exactly): v = m * 2^e, and for e < 0 that is m * 5^-e / 10^-e.
Decimal ExactDecimal(double v) {
  v = std::fabs(v);
  Decimal d;
  if (v == 0) return d;
  int exponent = 0;
  double mantissa = std::frexp(v, &exponent);  // v = mantissa * 2^exponent, mantissa in [0.5, 1)
  auto m = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
  int e = exponent - 53;
  while (e < 0 && (m & 1) == 0) {
    m >>= 1;
    ++e;
  }
  BigNumber big(m);
  if (e >= 0) {
    for (int i = 0; i < e; ++i) big.MultiplyBy(2);
    d.whole = StripLeadingZeros(big.Digits());
    return d;
  }
  for (int i = 0; i < -e; ++i) big.MultiplyBy(5);
  std::string digits = big.Digits();
  auto k = static_cast<std::size_t>(-e);
  if (digits.size() < k) digits.insert(0, k - digits.size(), '0');
  d.whole = StripLeadingZeros(digits.substr(0, digits.size() - k));
  d.fraction = digits.substr(digits.size() - k);
  return d;
}

Decimal IntegerDecimal(std::int64_t n) {
  std::uint64_t magnitude =
      n < 0 ? ~static_cast<std::uint64_t>(n) + 1 : static_cast<std::uint64_t>(n);
  Decimal d;
  if (magnitude != 0) d.whole = std::to_string(magnitude);
  return d;
}

// Rounds to `decimals` places, halves away from zero: the value is exact, so
// a first dropped digit of 5 or more rounds the magnitude up.
void Round(Decimal& d, int decimals) {
  auto places = static_cast<std::size_t>(decimals);
  bool up = d.fraction.size() > places && d.fraction[places] >= '5';
  d.fraction.resize(places, '0');
  if (!up) return;
  std::string all = d.whole + d.fraction;
  std::size_t i = all.size();
  while (i > 0 && all[i - 1] == '9') all[--i] = '0';
  if (i == 0) {
    all.insert(0, 1, '1');
  } else {
    ++all[i - 1];
  }
  d.whole = StripLeadingZeros(all.substr(0, all.size() - places));
  d.fraction = all.substr(all.size() - places);
}

// ------------------------------------------------------------------ fields

enum class Kind { None, WholeText, FirstChar, FixedText, Number };

struct Field {
  Kind kind = Kind::None;
  std::size_t end = 0;  // the template position behind the field
  int width = 0;        // FixedText: k + 2
  int integer = 0;      // Number: P
  bool point = false;   // Number: a decimal point
  int decimals = 0;     // Number: D
};

bool IsNumberStart(std::string_view t, std::size_t i) {
  return t[i] == '#' || (t[i] == '.' && i + 1 < t.size() && t[i + 1] == '#');
}

Field ParseNumber(std::string_view t, std::size_t i) {
  Field f;
  f.kind = Kind::Number;
  while (i < t.size() && t[i] == '#') ++f.integer, ++i;
  if (i < t.size() && t[i] == '.') {
    f.point = true;
    ++i;
    while (i < t.size() && t[i] == '#') ++f.decimals, ++i;
  }
  f.end = i;
  return f;
}

// Writes the literal characters from `pos` up to the next field and returns
// that field (Kind::None at the end of the template).
Field NextField(std::string_view t, std::size_t pos, std::string& out) {
  while (pos < t.size()) {
    char c = t[pos];
    if (c == '_') {
      if (pos + 1 < t.size()) {
        out += t[pos + 1];
        pos += 2;
      } else {
        out += c;  // a lone "_" at the end stands for itself
        ++pos;
      }
      continue;
    }
    if (c == '&' || c == '!') {
      Field f;
      f.kind = c == '&' ? Kind::WholeText : Kind::FirstChar;
      f.end = pos + 1;
      return f;
    }
    if (c == '\\') {
      std::size_t j = pos + 1;
      while (j < t.size() && t[j] == ' ') ++j;
      if (j < t.size() && t[j] == '\\') {
        Field f;
        f.kind = Kind::FixedText;
        f.width = static_cast<int>(j - pos + 1);
        f.end = j + 1;
        return f;
      }
    }
    if (IsNumberStart(t, pos)) return ParseNumber(t, pos);
    out += c;
    ++pos;
  }
  return Field{};
}

void FormatText(std::string_view text, const Field& f, std::string& out) {
  switch (f.kind) {
    case Kind::WholeText:
      out += text;
      break;
    case Kind::FirstChar:
      out += text.empty() ? ' ' : text[0];
      break;
    default: {
      auto width = static_cast<std::size_t>(f.width);
      std::string_view cut = text.substr(0, width);
      out += cut;
      out.append(width - cut.size(), ' ');
    }
  }
}

void FormatNumber(Decimal d, bool negative, const Field& f, std::string& out) {
  Round(d, f.point ? f.decimals : 0);
  bool zero = d.whole.empty() && d.fraction.find_first_not_of('0') == std::string::npos;
  // A value that rounds to zero shows no sign.
  std::string body = negative && !zero ? "-" : "";
  if (!d.whole.empty()) {
    body += d.whole;
  } else if (static_cast<int>(body.size()) + 1 <= f.integer) {
    body += '0';  // a single 0 where the positions have room for it
  }
  if (static_cast<int>(body.size()) <= f.integer) {
    out.append(static_cast<std::size_t>(f.integer) - body.size(), ' ');
  } else {
    out += '%';  // does not fit: the field grows
  }
  out += body;
  if (f.point) {
    out += '.';
    out += d.fraction;
  }
}

// An integer in a field without a point, as FormatNumber writes it, without
// going through decimal texts: the size, day and year of every listing line.
void FormatWholeNumber(std::int64_t n, const Field& f, std::string& out) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* first = end;
  std::uint64_t magnitude =
      n < 0 ? ~static_cast<std::uint64_t>(n) + 1 : static_cast<std::uint64_t>(n);
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 0) *--first = '-';
  auto length = static_cast<std::size_t>(end - first);
  if (n == 0 && f.integer == 0) length = 0;  // no room for the single 0
  if (static_cast<int>(length) <= f.integer) {
    out.append(static_cast<std::size_t>(f.integer) - length, ' ');
  } else {
    out += '%';  // does not fit: the field grows
  }
  out.append(first, length);
}

void FormatValue(const Value& v, const Field& f, const CallSite& site, std::string& out) {
  bool number_field = f.kind == Kind::Number;
  if (number_field != !std::holds_alternative<std::string_view>(v)) {
    Fail(err::kTypeMismatch, site);
  }
  if (!number_field) {
    FormatText(std::get<std::string_view>(v), f, out);
    return;
  }
  if (f.integer + (f.point ? 1 + f.decimals : 0) > kMaxFieldPositions) {
    Fail(err::kIllegalFunctionCall, site);
  }
  if (const auto* n = std::get_if<std::int64_t>(&v)) {
    if (!f.point) {
      FormatWholeNumber(*n, f, out);
    } else {
      FormatNumber(IntegerDecimal(*n), *n < 0, f, out);
    }
    return;
  }
  float x = std::get<float>(v);
  if (!std::isfinite(x)) Fail(err::kIllegalFunctionCall, site);
  FormatNumber(ExactDecimal(x), std::signbit(x), f, out);
}

// A template cut into its pieces: the literal characters before its first
// field, its fields, and behind each field the literal characters up to the
// next field (or the end).
struct Pieces {
  std::string text;  // the template
  std::string lead;
  std::vector<Field> fields;
  std::vector<std::string> behind;
};

void Cut(std::string_view tmpl, Pieces& t) {
  t.text.assign(tmpl);
  t.lead.clear();
  t.fields.clear();
  t.behind.clear();
  for (Field f = NextField(tmpl, 0, t.lead); f.kind != Kind::None;) {
    t.fields.push_back(f);
    std::string literals;
    f = NextField(tmpl, f.end, literals);
    t.behind.push_back(std::move(literals));
  }
}

// The pieces of a template, kept for the few templates a run writes over and
// over (the fields of every listing line).
const Pieces& PiecesOf(std::string_view tmpl) {
  constexpr std::size_t kKept = 32;
  // State: the templates cut into pieces so far.
  static std::array<Pieces, kKept> kept;
  static std::size_t count = 0;
  static std::size_t replace = 0;  // when all are taken, the slot to use next
  for (std::size_t i = 0; i < count; ++i) {
    if (kept[i].text == tmpl) return kept[i];
  }
  std::size_t slot = count < kKept ? count++ : replace++ % kKept;
  Cut(tmpl, kept[slot]);
  return kept[slot];
}

}  // namespace

std::string PlainNumber(std::int64_t n) {
  Decimal d = IntegerDecimal(n);
  std::string s = n < 0 ? "-" : " ";
  s += d.whole.empty() ? "0" : d.whole;
  s += ' ';
  return s;
}

std::string FormatTemplate(std::string_view tmpl, std::span<const Value> values,
                           const CallSite& site) {
  const Pieces& t = PiecesOf(tmpl);
  std::string out = t.lead;
  if (values.empty()) return out;
  if (t.fields.empty()) Fail(err::kIllegalFunctionCall, site);
  std::size_t next = 0;
  for (const Value& v : values) {
    if (next == t.fields.size()) {  // values remain: start again
      out += t.lead;
      next = 0;
    }
    FormatValue(v, t.fields[next], site, out);
    out += t.behind[next];
    ++next;
  }
  return out;
}

}  // namespace textio::internal
