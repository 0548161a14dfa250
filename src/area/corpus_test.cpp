// The real catalogues of the corpus folder go through the area pass, under
// every common continuation prefix and the usual switch sets. What a run must
// give is worked out by a model of the catalogue rules kept here, written
// apart from the code under test; a few hand-written expectations pin the
// catalogues that show each rule.
//
// The folder is $QELT_CORPUS, else the one the build was configured with
// (QELT_CORPUS_DIR). Without it the tests are skipped, unless CI is set: a CI
// run that cannot see the corpus fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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
  if (const char* dir = std::getenv("QELT_CORPUS"); dir != nullptr && *dir != '\0') return dir;
#ifdef QELT_CORPUS_DIR
  return QELT_CORPUS_DIR;
#else
  return {};
#endif
}

class Corpus : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = CorpusDir();
    if (fs::is_directory(dir_)) return;
    const char* ci = std::getenv("CI");
    if (ci != nullptr && *ci != '\0') {
      FAIL() << "CI is set and there is no corpus at \"" << dir_.string()
             << "\": set QELT_CORPUS to the corpus folder";
    }
    GTEST_SKIP() << "no corpus at \"" << dir_.string() << "\" (set QELT_CORPUS)";
  }
  std::string Bytes(const std::string& name) const { return TestBoard::ReadFile(dir_ / name); }

  fs::path dir_;
};

// ------------------------------------------------- the model of a catalogue

// A catalogue as a reader sees it: the text ends at the first Ctrl-Z, and
// what stands from there on is the tail. A line ends at CR LF, a lone CR or a
// lone LF; NUL is dropped; a last piece without a line end is a line.
struct Read {
  std::vector<std::string> lines;
  std::string tail;
};

Read ReadBytes(const std::string& bytes) {
  Read r;
  const std::size_t z = bytes.find('\x1a');
  const std::string text = bytes.substr(0, z);
  if (z != std::string::npos) r.tail = bytes.substr(z);
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      r.lines.push_back(line);
      line.clear();
      open = false;
    } else {
      if (c != '\0') line += c;
      open = true;
    }
  }
  if (open) r.lines.push_back(line);
  return r;
}

bool IsPadding(const std::string& tail) {
  return tail.find_first_not_of(std::string("\x1a\0\r\n\t ", 6)) == std::string::npos;
}

// The first characters that make a line a heading or a remark.
constexpr std::string_view kHeadingMarks = " .\\/[]:|<>+=;,";

struct ModelEntry {
  std::string text;  // the lines, joined by CR LF
  bool namesFile = false;
  std::string name;
  std::string description;
};

bool IsContinuation(const std::string& line, const std::string& prefix) {
  return !prefix.empty() && line.compare(0, prefix.size(), prefix) == 0;
}

// Whether a line, taken as the first line of an entry, names a file, and
// which name: it runs to a blank, to a tab that is not its first character,
// or to the end of the line; letters a to z become capitals.
bool NamesFile(const std::string& line, const std::string& prefix, std::string& name) {
  if (line.empty() || kHeadingMarks.find(line[0]) != std::string_view::npos ||
      IsContinuation(line, prefix)) {
    return false;
  }
  std::size_t n = 0;
  while (n < line.size() && line[n] != ' ' && !(line[n] == '\t' && n > 0)) ++n;
  name = line.substr(0, n);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return true;
}

std::vector<ModelEntry> EntriesOf(const std::vector<std::string>& lines,
                                  const std::string& prefix) {
  std::vector<ModelEntry> entries;
  for (const std::string& line : lines) {
    if (!entries.empty() && IsContinuation(line, prefix)) {
      entries.back().text += "\r\n" + line;
    } else {
      entries.push_back({line, false, {}, {}});
    }
  }
  for (ModelEntry& e : entries) {
    const std::string first = e.text.substr(0, e.text.find('\r'));
    e.namesFile = NamesFile(first, prefix, e.name);
    if (!e.namesFile) continue;
    std::size_t start = e.name.size();
    while (start < e.text.size() && (e.text[start] == ' ' || e.text[start] == '\t')) ++start;
    e.description = e.text.substr(start);
  }
  return entries;
}

std::string NameField(const std::string& name) {
  if (name.size() > 12) return name + " ";
  return name + std::string(12 - name.size(), ' ') + " ";
}

std::string SizeField(std::uintmax_t size) {
  std::string digits = std::to_string(size);
  return std::string(digits.size() < 8 ? 8 - digits.size() : 0, ' ') + digits + " ";
}

bool On(const std::string& switches, const char* sw) {
  return switches.find(sw) != std::string::npos;
}

// The files of the area and how a name is looked up among them.
struct Area {
  std::set<std::string> files;  // as the search names them; FILES.BBS is one
  // A name with wildcards, or one that ends in a dot, is matched the DOS way,
  // by the search (tested with doskit): the first match, or "".
  std::function<std::string(const std::string&)> firstMatch;
};

struct Outcome {
  std::string catalogue;
  std::string listing;
};

// What a run of the area pass with these switches must leave.
Outcome Expect(const std::string& bytes, const std::string& prefix, const std::string& switches,
               const Area& area) {
  std::string catalogue = bytes;
  Read read = ReadBytes(bytes);
  if (On(switches, "/U")) {
    std::set<std::string> named;
    for (const std::string& line : read.lines) {
      std::string name;
      if (!IsContinuation(line, prefix) && NamesFile(line, prefix, name)) named.insert(name);
    }
    // The catalogue is the run's own file: never added.
    std::string added;
    for (const std::string& file : area.files) {
      if (named.count(file) == 0 && file != "FILES.BBS") added += file + " new\r\n";
    }
    if (!added.empty()) {
      std::string text = bytes.substr(0, bytes.find('\x1a'));
      if (!text.empty() && text.back() != '\r' && text.back() != '\n') text += "\r\n";
      catalogue = text + added + (IsPadding(read.tail) ? "" : read.tail);
      read = ReadBytes(catalogue);
    }
  }

  std::vector<ModelEntry> entries = EntriesOf(read.lines, prefix);
  // The sort guard: without a prefix, a line indented by blanks or a tab
  // (and more than that) whose nearest line above that is not indented names
  // a file keeps the catalogue from being sorted.
  bool indentedUnderFile = false;
  if (prefix.empty()) {
    std::string above;  // the nearest line above that is not indented
    for (const std::string& line : read.lines) {
      const bool indented = !line.empty() && (line[0] == ' ' || line[0] == '\t') &&
                            line.find_first_not_of(" \t") != std::string::npos;
      std::string name;
      if (!indented) {
        above = line;
      } else if (NamesFile(above, prefix, name)) {
        indentedUnderFile = true;
      }
    }
  }
  if (On(switches, "/S") && !indentedUnderFile) {
    std::sort(entries.begin(), entries.end(),
              [](const ModelEntry& a, const ModelEntry& b) { return a.text < b.text; });
  }
  Outcome out;
  std::vector<bool> keeps;
  long present = 0;
  long missing = 0;
  for (const ModelEntry& e : entries) {
    bool keep = true;
    if (!e.namesFile) {
      out.listing += e.text + "\r\n";
    } else {
      std::string found;
      if (e.name.find_first_of("\\/:") != std::string::npos) {
        found.clear();
      } else if (e.name.find_first_of("*?") != std::string::npos || e.name.back() == '.') {
        found = area.firstMatch(e.name);
      } else if (area.files.count(e.name) != 0) {
        found = e.name;
      }
      if (e.name == "FILES.BBS") {
        out.listing += e.text + "\r\n";  // the run's own file: copied through
      } else if (!found.empty()) {
        const std::uintmax_t size = found == "FILES.BBS" ? catalogue.size() : 0;
        out.listing += NameField(e.name) + SizeField(size) + "29-Jul-90 " + e.description + "\r\n";
        ++present;
      } else {
        keep = !On(switches, "/K");
        ++missing;
        if (On(switches, "/M")) out.listing += NameField(e.name) + "MISSING " + e.description + "\r\n";
      }
    }
    keeps.push_back(keep);
  }
  // The offline guard: "/K/W" that would drop every file entry drops none.
  const bool offline = On(switches, "/K") && On(switches, "/W") && missing > 0 && present == 0;
  std::string kept;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (keeps[i] || offline) kept += entries[i].text + "\r\n";
  }
  out.catalogue = On(switches, "/W") ? kept + (IsPadding(read.tail) ? "" : read.tail) : catalogue;
  return out;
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

// The date field of a file changed today: the catalogue after "/U".
std::string Today() {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char field[16];
  std::snprintf(field, sizeof field, "%2d-%s-%02d ", tm.tm_mday, kMonths[tm.tm_mon],
                tm.tm_year % 100);
  return field;
}

std::string WithDate(std::string listing, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = listing.find(" " + from, at)) != std::string::npos;) {
    listing.replace(at + 1, from.size(), to);
    at += to.size();
  }
  return listing;
}

std::vector<std::string> Catalogues(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".bbs") names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// -------------------------------------------------------------------- tests

// Every catalogue, under EXTDESC unset, "+", "|" and one blank, with "/W",
// "/S/W" and "/U/S/K/M/W": every line of the text and every byte of a tail
// that is not padding come back, and every entry whose file is present is
// listed; files are made for every second file entry.
TEST_F(Corpus, NoLineIsLostOrHidden) {
  const std::vector<std::string> catalogues = Catalogues(dir_);
  ASSERT_FALSE(catalogues.empty());
  const std::string today = Today();
  for (const std::string& file : catalogues) {
    const std::string bytes = Bytes(file);
    const Read original = ReadBytes(bytes);
    for (const std::string prefix : {"", "+", "|", " "}) {
      TestBoard b;
      b.config.settings.extDescPrefix = prefix;
      Area area;
      area.files.insert("FILES.BBS");
      area.firstMatch = [&b](const std::string& name) {
        const std::optional<doskit::FoundFile> found = doskit::FindFile(b.AreaPath() + name);
        return found ? found->name : Text();
      };
      int fileEntries = 0;
      for (const ModelEntry& e : EntriesOf(original.lines, prefix)) {
        if (e.namesFile && fileEntries++ % 2 == 0 && Creatable(e.name) &&
            area.files.insert(e.name).second) {
          b.Put(e.name, "");
        }
      }

      for (const std::string switches : {"/W", "/S/W", "/U/S/K/M/W"}) {
        SCOPED_TRACE(file + " EXTDESC \"" + prefix + "\" " + switches);
        b.Put("FILES.BBS", bytes);
        const Outcome want = Expect(bytes, prefix, switches, area);
        const testing::Listings got = b.Run(switches);
        const std::string written = b.Read("FILES.BBS");
        EXPECT_EQ(written, want.catalogue);
        EXPECT_EQ(WithDate(got.ascii, today, "29-Jul-90 "), want.listing);

        // Plainly, without the model: "/W" and "/S/W" give back every line of
        // the text and every byte of a tail that is not padding.
        if (switches == "/U/S/K/M/W") continue;
        const Read back = ReadBytes(written);
        std::vector<std::string> before = original.lines;
        std::vector<std::string> after = back.lines;
        // Sorted or held back by the sort guard: the same lines either way.
        if (switches == "/S/W") {
          std::sort(before.begin(), before.end());
          std::sort(after.begin(), after.end());
        }
        EXPECT_EQ(after, before);
        EXPECT_EQ(back.tail, IsPadding(original.tail) ? "" : original.tail);
      }
    }
  }
}

struct Pinned {
  const char* what;
  const char* catalogue;
  std::string prefix;
  std::string switches;
  std::vector<std::string> files;  // made in the area, empty
  std::vector<std::string> listing;  // pieces of the ASCII listing, in this order
  std::vector<std::string> kept;     // pieces of the written catalogue, in this order
  std::vector<std::string> gone = {};  // what the written catalogue no longer holds
  long tailLines = -1;               // line ends behind the written Ctrl-Z
};

// Written by hand from the catalogues themselves.
TEST_F(Corpus, HandWrittenExpectations) {
  const std::string header =
      " Source Code CDROM, March 1994.  Walnut Creek CDROM.\r\n"
      " ---------------------------------------------------\r\n"
      " compsrcs\\games\\v.13\r\n"
      " path: \\compsrcs\\games\\volume13 \r\n"
      " ---------------------------------------------------\r\n";
  const Pinned cases[] = {
      {"a blank line with indented lines under it is a heading: listed, kept",
       "11-srccd-games-v13-dupes-leading-blanks.bbs",
       " ",
       "/U/S/K/M/W",
       {"INDEX"},
       {"\r\n\r\n\r\n\r\n\r\n" + header,
        "ALPHAIDX.13A MISSING alpha-idx13a - Index of comp.sources.games postings, Part1/3 \r\n",
        "INDEX" + std::string(15, ' ') + "0 29-Jul-90 \r\n"},
       {"\r\n\r\n\r\n\r\n\r\n" + header + "INDEX        \r\n"},
       {"ALPHAIDX"}},
      {"text behind a Ctrl-Z in mid-file comes back behind the entries",
       "03-znode3-uploads-pcb-ctrlz-midfile.bbs",
       "|",
       "/W",
       {},
       {"                               | Version 1.3 fixes some bugs. \r\n"},
       {"                               | Version 1.3 fixes some bugs. \r\n"
        "\x1aZIPP.LBR         8448  06-07-93  Many public domain utilities exist which can\r\n"},
       {},
       155},
      {"new lines go in front of that Ctrl-Z",
       "03-znode3-uploads-pcb-ctrlz-midfile.bbs",
       "",
       "/U",
       {"NEW.ZIP"},
       {"NEW.ZIP     "},
       {"                               | Version 1.3 fixes some bugs. \r\nNEW.ZIP new\r\n"
        "\x1aZIPP.LBR         8448  06-07-93  Many public domain utilities exist which can\r\n"},
       {},
       155},
      {"a padding tail is dropped",
       "10-zfiles-catalogue-ctrlz-padding.bbs",
       "",
       "/W",
       {},
       {},
       {},
       {"\x1a"}},
      {"long names stand whole; a tab ends a name",
       "18-vscode-ext-tabs-longnames.bbs",
       "",
       "/K/M/W",
       {"MS-VSCODE.LIVE-SERVER", "CLIFFORDFAJARDO.HIGHLIGHT-LINE-VSCODE"},
       {"MS-VSCODE.LIVE-SERVER        0 29-Jul-90 "
        "Hosts a local server for you to preview your web projects on\r\n",
        "HDG.LIVE-HTML-PREVIEWER MISSING Preview your html files in VS Code itself\r\n",
        "CLIFFORDFAJARDO.HIGHLIGHT-LINE-VSCODE        0 29-Jul-90 "
        "Highlights the current line in the editor\r\n"},
       {"ms-vscode.live-server\t                  "
        "Hosts a local server for you to preview your web projects on\r\n"
        "cliffordfajardo.highlight-line-vscode   Highlights the current line in the editor\r\n"},
       {"hdg.live-html-previewer", "wmaurer"}},
      {"a name and a description separated by a tab",
       "14-clipper-00index-tabs.bbs",
       "",
       "/K/W",
       {"C53AI2.ZIP"},
       {"C53AI2.ZIP          0 29-Jul-90 CA-Clipper 5.3a International patch, disk 2 of 2\r\n"},
       {"c53ai2.zip\tCA-Clipper 5.3a International patch, disk 2 of 2\r\n"},
       {"c53au1.zip"}},
  };
  for (const Pinned& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard b;
    b.Put("FILES.BBS", Bytes(c.catalogue));
    for (const std::string& name : c.files) b.Put(name, "");
    b.config.settings.extDescPrefix = c.prefix;
    const testing::Listings got = b.Run(c.switches);
    const std::string written = b.Read("FILES.BBS");
    std::size_t at = 0;
    for (const std::string& piece : c.listing) {
      at = got.ascii.find(piece, at);
      ASSERT_NE(at, std::string::npos) << "listing lacks: " << piece;
      at += piece.size();
    }
    at = 0;
    for (const std::string& piece : c.kept) {
      at = written.find(piece, at);
      ASSERT_NE(at, std::string::npos) << "catalogue lacks: " << piece;
      at += piece.size();
    }
    for (const std::string& piece : c.gone) {
      EXPECT_EQ(written.find(piece), std::string::npos) << "catalogue still holds: " << piece;
    }
    if (c.tailLines >= 0) {
      const std::size_t z = written.find('\x1a');
      ASSERT_NE(z, std::string::npos);
      EXPECT_EQ(std::count(written.begin() + static_cast<long>(z), written.end(), '\n'),
                c.tailLines);
    }
  }
}

// The sort guard's test of the layout, over every real catalogue: it holds on
// each one whose continuation lines are indented (by blanks, by blanks and a
// bar, by tabs), and on none whose only indented lines are the headings at
// its top.
TEST_F(Corpus, IndentedContinuationLayout) {
  const std::set<std::string> indented = {
      "01-bfds-fidonet-area.bbs",                 // 33 blanks under each file line
      "03-znode3-uploads-pcb-ctrlz-midfile.bbs",  // 31 blanks and a bar
      "06-zsus-cat-pcb-dash-names.bbs",
      "07-znode3-util-pcb-at-amp-names.bbs",
      "08-rcpm-upload-list-ctrlz.bbs",            // 10 to 12 blanks
      "10-zfiles-catalogue-ctrlz-padding.bbs",    // further versions, indented
      "13-edandd-cp437-diz-only.bbs",             // the last line of a blurb
      "16-cutemouse-files-lst-dash-tabcont.bbs",  // tabs, and a note's lines
      "19-temperature-cp866-pipe-cont.bbs",
      "22-zx-tree-drawing-utf8.bbs",
      "24-novados-pcb-dollar-name.bbs",
  };
  int seen = 0;
  for (const auto& file : fs::directory_iterator(dir_)) {
    const std::string name = file.path().filename().string();
    if (file.path().extension() != ".bbs") continue;
    ++seen;
    const Read r = ReadBytes(Bytes(name));
    EXPECT_EQ(HasIndentedContinuations(r.lines), indented.count(name) == 1) << name;
  }
  EXPECT_EQ(seen, 24);
}

}  // namespace
}  // namespace area
