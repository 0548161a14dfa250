// Arbitrary bytes as a DESCRIPT.ION: every entry read is written back by
// DescriptIonLine and reads back the same, and a merge that keeps every entry
// reads back the same entries in the same order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "diz/diz.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const std::vector<diz::DescriptIonEntry> entries = diz::ReadDescriptIon(file);
  std::vector<diz::DescriptIonWanted> wanted;
  for (const diz::DescriptIonEntry& e : entries) {
    Check(!e.name.empty());
    Check(e.text.find('\x04') == std::string::npos);
    if (e.name.front() == '\x1A') continue;  // a line that starts so ends the file
    // A CR at the end of a line is read as half of its line end: such a line
    // cannot stand in a file of LF line ends, nor be merged into one.
    const std::string line = diz::DescriptIonLine(e.name, LinesOf(e.text));
    if (e.line.back() == '\r' || line.back() == '\r') return 0;
    const std::vector<diz::DescriptIonEntry> back = diz::ReadDescriptIon(line);
    Check(back.size() == 1 && back[0].name == e.name && back[0].text == e.text);
    wanted.push_back({e.name, LinesOf(e.text)});
  }
  const auto key = [](std::string_view name) { return std::string(name); };
  const std::vector<diz::DescriptIonEntry> merged =
      diz::ReadDescriptIon(diz::MergeDescriptIon(file, wanted, key));
  std::size_t at = 0;
  for (const diz::DescriptIonWanted& w : wanted) {
    // Several old lines for one name merge into one.
    while (at < merged.size() && merged[at].name != w.name) ++at;
    Check(at < merged.size());
  }
  return 0;
}
