// The JSON listing's writer, and the JSON forms of texts, dates and times.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "html/html.h"
#include "json/json.h"

namespace json {
namespace {

constexpr std::string_view kEnd = "\r\n";

// Calls `row` for each line of an entry's text: a line ends at CR LF, a lone
// CR or a lone LF, as the system reads a text; a text ending with a line end
// has an empty last line.
template <typename Row>
void ForEachLine(std::string_view text, Row&& row) {
  // For "a\r\nb" the first pass hands over "a" and moves from to 3, the second hands over "b" and
  // stops. An empty text still gives one call, with an empty line, so a caller that wants no lines
  // for it must test for that first.
  std::size_t from = 0;
  while (true) {
    std::size_t end = text.find_first_of("\r\n", from);
    if (end == std::string_view::npos) end = text.size();
    // Each line end moves from forward, so it is 0 for the first line alone, even when that line
    // is empty.
    row(text.substr(from, end - from), from == 0);
    // The test comes after the call, so a text such as "a\r\n" still yields its empty last line
    // before the loop stops.
    if (end == text.size()) break;
    from = end + host::LineEndAt(text, end);
  }
}

// An empty text becomes [""], an array of one empty string, because ForEachLine calls back once
// even then.
void AppendLines(std::string& out, std::string_view text) {
  out += '[';
  ForEachLine(text, [&](std::string_view line, bool first) {
    if (!first) out += ", ";
    AppendString(out, line);
  });
  out += ']';
}

// Here each element is already a line of its own and is not split further; an empty vector gives
// [].
void AppendBlock(std::string& out, const std::vector<Text>& lines) {
  out += '[';
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != 0) out += ", ";
    AppendString(out, lines[i]);
  }
  out += ']';
}

void AppendNumber(std::string& out, std::int64_t n) { out += std::to_string(n); }

// Appends n in `digits` digits or more, with zeros in front.
void AppendPadded(std::string& out, int n, int digits) {
  // The sign is written apart from the digits so that the zeros land between them: 5 in two digits
  // is "05", and -5 is "-05". A number wider than asked for is written in full.
  const std::string text = std::to_string(n < 0 ? -n : n);
  if (n < 0) out += '-';
  const auto width = static_cast<std::size_t>(digits);
  if (text.size() < width) out.append(width - text.size(), '0');
  out += text;
}

}  // namespace

void AppendString(std::string& out, std::string_view text) {
  constexpr std::string_view kHex = "0123456789abcdef";
  // Most texts are printable ASCII with nothing to escape: they stand as
  // they are.
  bool asItStands = true;
  // ESC is below 0x20, so a text with a sequence in it leaves this loop early and takes the long
  // way below. Bytes from 0x7F up do too, since they need decoding or escaping.
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      asItStands = false;
      break;
    }
  }
  if (asItStands) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  std::string plain;
  html::AppendWithoutSequences(plain, text);
  std::string decoded;
  // Kept matters here: as glyphs, a byte such as 0x01 would become a visible character and the
  // switch below would find no control character to escape.
  html::AppendDecoded(decoded, plain, html::Controls::Kept);
  out += '"';
  for (char ch : decoded) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

std::string DateText(int year, int month, int day) {
  std::string out;
  AppendPadded(out, year, 4);
  out += '-';
  AppendPadded(out, month, 2);
  out += '-';
  AppendPadded(out, day, 2);
  return out;
}

std::string MomentText(const Moment& m) {
  std::string out = DateText(m.year, m.month, m.day);
  out += 'T';
  AppendPadded(out, m.hour, 2);
  out += ':';
  AppendPadded(out, m.minute, 2);
  out += ':';
  AppendPadded(out, m.second, 2);
  // The sign is split off before dividing: -570 becomes 570, then 9 and 30, and reads "-09:30".
  // Dividing the negative number would give both parts a sign, and -30 would lose it from the
  // hours, which come to 0.
  const int offset = m.offsetMinutes < 0 ? -m.offsetMinutes : m.offsetMinutes;
  out += m.offsetMinutes < 0 ? '-' : '+';
  AppendPadded(out, offset / 60, 2);
  out += ':';
  AppendPadded(out, offset % 60, 2);
  return out;
}

void Listing::Write(textio::CallSite site) {
  textio::WriteText(channel_, out_, site);
  // Emptied so that the next call starts from nothing; otherwise this text would be written again
  // in front of it.
  out_.clear();
}

void Listing::Begin(int channel, std::string_view version, std::string_view started,
                    std::string_view extDescPrefix, textio::CallSite site) {
  channel_ = channel;
  // File needs the prefix long after this call, so it is copied rather than held as a view of the
  // caller's text.
  extDescPrefix_.assign(extDescPrefix);
  areas_ = 0;
  entries_ = 0;
  out_.assign("{");
  out_ += kEnd;
  out_ += "  \"generator\": {\"name\": \"qelt\", \"version\": ";
  AppendString(out_, version);
  out_ += "},";
  out_ += kEnd;
  out_ += "  \"started\": ";
  AppendString(out_, started);
  out_ += ',';
  out_ += kEnd;
  // No line end follows the bracket: AreaBegins adds one when an area comes, and End closes it at
  // once as "[]" when none does.
  out_ += "  \"areas\": [";
  Write(site);
}

void Listing::AreaBegins(long number, std::string_view description, std::string_view path,
                         const std::vector<Text>& header, textio::CallSite site) {
  // The comma is written in front of every area but the first, since JSON allows none after the
  // last and the writer cannot know which area that will be.
  if (areas_ != 0) out_ += ',';
  out_ += kEnd;
  out_ += "    {";
  out_ += kEnd;
  out_ += "      \"number\": ";
  AppendNumber(out_, number);
  out_ += ',';
  out_ += kEnd;
  out_ += "      \"description\": ";
  AppendString(out_, description);
  out_ += ',';
  out_ += kEnd;
  out_ += "      \"path\": ";
  AppendString(out_, path);
  out_ += ',';
  out_ += kEnd;
  out_ += "      \"header\": ";
  AppendBlock(out_, header);
  out_ += ',';
  out_ += kEnd;
  out_ += "      \"entries\": [";
  ++areas_;
  // Starts the count again, so that the first entry of this area gets no comma in front.
  entries_ = 0;
  Write(site);
}

// Opens an entry's object and leaves it open; the caller adds the members and the closing brace.
// As with areas, the comma belongs to the entry that follows.
void Listing::BeginEntry() {
  if (entries_ != 0) out_ += ',';
  out_ += kEnd;
  out_ += "        {";
  ++entries_;
}

void Listing::File(const FileEntry& file, textio::CallSite site) {
  BeginEntry();
  out_ += "\"kind\": \"file\", \"name\": ";
  AppendString(out_, file.name);
  // The disk name, size and date are written only for a present file; for a missing one these
  // fields are not read at all.
  if (file.present) {
    out_ += ", \"hostName\": ";
    AppendString(out_, file.hostName);
    out_ += ", \"present\": true, \"size\": ";
    AppendNumber(out_, file.size);
    out_ += ", \"date\": \"";
    out_ += DateText(file.year, file.month, file.day);
    out_ += '"';
  } else {
    out_ += ", \"present\": false";
  }
  // The description's lines: the first as it follows the name, each
  // continuation line without its prefix and the blanks behind it.
  out_ += ", \"description\": [";
  // Without the test for an empty description, ForEachLine would call back once and the array
  // would hold an empty string instead of being [].
  if (!file.description.empty()) ForEachLine(file.description, [&](std::string_view line, bool first) {
    if (!first) {
      out_ += ", ";
      // With the prefix "+", the line "+  for DOS" loses the "+" and then the two blanks, leaving
      // "for DOS". A line without the prefix loses only its leading blanks.
      if (line.starts_with(extDescPrefix_)) line.remove_prefix(extDescPrefix_.size());
      const std::size_t text = line.find_first_not_of(" \t");
      // A line of nothing but blanks has no position to cut at, so all of it is taken off and an
      // empty string stands in the array.
      line.remove_prefix(text == std::string_view::npos ? line.size() : text);
    }
    AppendString(out_, line);
  });
  out_ += ']';
  if (!file.link.empty()) {
    out_ += ", \"link\": ";
    AppendString(out_, file.link);
  }
  out_ += ", \"lines\": ";
  // The whole entry follows with its prefixes and blanks still in place, unlike the description
  // above.
  AppendLines(out_, file.entry);
  out_ += '}';
  Write(site);
}

void Listing::TextEntry(std::string_view entry, textio::CallSite site) {
  BeginEntry();
  out_ += "\"kind\": \"text\", \"lines\": ";
  AppendLines(out_, entry);
  out_ += '}';
  Write(site);
}

void Listing::AreaEnds(const std::vector<Text>& footer, const Figures& figures,
                       textio::CallSite site) {
  // With entries, the bracket goes on a line of its own; without, it closes directly behind the
  // opening one as "[]".
  if (entries_ != 0) {
    out_ += kEnd;
    out_ += "      ";
  }
  out_ += "],";
  out_ += kEnd;
  out_ += "      \"footer\": ";
  AppendBlock(out_, footer);
  out_ += ',';
  out_ += kEnd;
  out_ += "      \"figures\": {\"files\": ";
  AppendNumber(out_, figures.files);
  out_ += ", \"bytes\": ";
  AppendNumber(out_, figures.bytes);
  out_ += ", \"missing\": ";
  AppendNumber(out_, figures.missing);
  out_ += '}';
  out_ += kEnd;
  // Left without a line end, so that the comma of a following area can stand right behind the
  // brace.
  out_ += "    }";
  Write(site);
}

void Listing::End(textio::CallSite site) {
  if (areas_ != 0) {
    out_ += kEnd;
    out_ += "  ";
  }
  out_ += ']';
  out_ += kEnd;
  out_ += '}';
  out_ += kEnd;
  Write(site);
}

}  // namespace json
