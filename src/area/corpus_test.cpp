// The real catalogues of ../shared/corpus/filesbbs/ beside the source tree go
// through the area pass: every line read comes back by "/W" (with CR LF, the
// text up to the first Ctrl-Z), and the listing holds every entry as its file
// is present or missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "area/area.h"
#include "area/test_board.h"
#include "board/board.h"
#include "doskit/doskit.h"
#include "textio/textio.h"

namespace area {
namespace {

namespace fs = std::filesystem;
using testing::TestBoard;

fs::path CorpusDir() {
  return fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "shared" / "corpus" / "filesbbs";
}

// The lines of a catalogue as a reader sees them: the text ends at the first
// Ctrl-Z; a line ends at CR LF, a lone CR or a lone LF; NUL is dropped.
std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  const std::string text = bytes.substr(0, bytes.find('\x1a'));
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      open = false;
    } else {
      if (c != '\0') line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

std::string NameField(const std::string& name) {
  std::string field = name.substr(0, 12);
  field.resize(12, ' ');
  return field + " ";
}

std::string SizeField(std::uintmax_t size) {
  std::string digits = std::to_string(size);
  return std::string(digits.size() < 8 ? 8 - digits.size() : 0, ' ') + digits + " ";
}

// A name that can be made a file of the area, and that a search finds only
// under that name.
bool Creatable(const std::string& name) {
  if (name.empty() || name.size() > 200 || name.back() == '.' || name == "FILES.BBS") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) <= ' ' ||
           std::string_view("\\/:*?").find(c) != std::string_view::npos;
  });
}

TEST(Corpus, CataloguesComeBackWholeAndListed) {
  const fs::path dir = CorpusDir();
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  std::vector<fs::path> catalogues;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".bbs") catalogues.push_back(e.path());
  }
  std::sort(catalogues.begin(), catalogues.end());
  ASSERT_FALSE(catalogues.empty());

  const std::string prefix = " ";
  for (const fs::path& catalogue : catalogues) {
    const std::string bytes = TestBoard::ReadFile(catalogue);
    // The entries, continuation lines (indented ones) joined.
    std::vector<std::string> entries;
    for (const std::string& line : LinesOf(bytes)) {
      if (!entries.empty() && line.starts_with(prefix)) {
        entries.back() += "\r\n" + line;
      } else {
        entries.push_back(line);
      }
    }

    for (const std::string switches : {"/W", "/S/M/W"}) {
      SCOPED_TRACE(catalogue.filename().string() + " " + switches);
      TestBoard b;
      b.Put("FILES.BBS", bytes);
      board::State().settings.extDescPrefix = prefix;

      // Files for every second file entry; the catalogue is a file too.
      std::set<std::string> created;
      int file_entries = 0;
      for (const std::string& entry : entries) {
        if (IsNonFileEntry(entry, prefix)) continue;
        Text name;
        std::string_view description;
        CutFileLine(entry, name, description);
        if (file_entries++ % 2 == 0 && Creatable(name) && created.insert(name).second) {
          b.Put(name, "");
        }
      }

      // What the run must give, worked out before the run changes the area.
      std::vector<std::string> order = entries;
      if (switches.find("/S") != std::string::npos) std::sort(order.begin(), order.end());
      std::string written;
      std::string listing;
      for (const std::string& entry : order) {
        written += entry + "\r\n";
        if (IsNonFileEntry(entry, prefix)) {
          listing += entry + "\r\n";
          continue;
        }
        Text name;
        std::string_view description;
        CutFileLine(entry, name, description);
        bool present = created.count(name) != 0;
        std::uintmax_t size = 0;
        if (name == "FILES.BBS") {
          present = true;
          size = bytes.size();
        } else if (!present && name.find_first_of("*?") != std::string::npos &&
                   name.find_first_of("\\/:") == std::string::npos) {
          // A pattern: present when it matches a file (their figures are alike).
          const std::optional<doskit::FoundFile> found = doskit::FindFile(b.AreaPath() + name);
          present = found.has_value();
          if (present) size = static_cast<std::uintmax_t>(found->size);
        }
        if (present) {
          listing += NameField(name) + SizeField(size) + "29-Jul-90 " + std::string(description) + "\r\n";
        } else if (switches.find("/M") != std::string::npos) {
          listing += NameField(name) + "MISSING " + std::string(description) + "\r\n";
        }
      }
      testing::Listings got = b.Run(switches);
      EXPECT_EQ(b.Read("FILES.BBS"), written);
      EXPECT_EQ(got.ascii, listing);
    }
  }
}

}  // namespace
}  // namespace area
