// Arbitrary bytes for the description reader: as an archive, and as the text
// of a description entry. Every catalogue line made must be one that the
// catalogue reads back as this file's entry.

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

void CheckLines(std::string_view text, std::string_view prefix) {
  constexpr std::string_view kName = "UPLOAD.ZIP";
  const std::vector<std::string> lines = diz::CatalogueLines(kName, text, prefix);
  if (lines.empty()) return;
  Check(prefix.empty() ? lines.size() == 1 : true);
  std::size_t entry = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    entry += line.size() + (i > 0 ? 2 : 0);
    for (char c : line) {
      const auto u = static_cast<unsigned char>(c);
      Check((u >= 32 && u != 127) || c == '\t');
    }
    // A continuation line may be the prefix alone: an empty line between
    // two lines of the description.
    Check(!line.empty() && (line.back() != ' ' || (i > 0 && line == prefix)));
    if (i == 0) {
      Check(line.size() > kName.size() + 1 && line.starts_with(kName));
      Check(line[kName.size()] == ' ' && line[kName.size() + 1] != ' ');
    } else {
      Check(line.starts_with(prefix));
    }
  }
  Check(entry <= diz::kMaxEntry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const diz::ArchiveDescription found = diz::ReadDescription(bytes);
  Check(found.text.size() <= diz::kReadCap);
  Check(found.finding == diz::Finding::Description || found.text.empty());
  Check(!diz::Why(found).empty());
  CheckLines(found.text, "+");
  CheckLines(bytes, "+");
  CheckLines(bytes, "");
  CheckLines(bytes, " | ");
  return 0;
}
