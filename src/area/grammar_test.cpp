#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "area/area.h"

namespace area {
namespace {

struct GrammarCase {
  std::string line;
  std::string prefix;
  LineKind kind;
  std::string name = {};  // for file lines
  std::string description = {};
};

TEST(Grammar, ClassifiesAndCutsLines) {
  const GrammarCase cases[] = {
      {"", "", LineKind::NonFile},
      {"", "+", LineKind::NonFile},
      {" indented", "", LineKind::NonFile},
      {".", "", LineKind::NonFile},
      {"\\x", "", LineKind::NonFile},
      {"/x", "", LineKind::NonFile},
      {"[x", "", LineKind::NonFile},
      {"]x", "", LineKind::NonFile},
      {":x", "", LineKind::NonFile},
      {"|x", "", LineKind::NonFile},
      {"<x", "", LineKind::NonFile},
      {">x", "", LineKind::NonFile},
      {"+x", "", LineKind::NonFile},
      {"=x", "", LineKind::NonFile},
      {";x", "", LineKind::NonFile},
      {",x", "", LineKind::NonFile},
      {"+ more text", "+", LineKind::Continuation},
      // The continuation test comes first, and is exact and case-sensitive.
      {"| piped", "|", LineKind::Continuation},
      {"Also here", "Al", LineKind::Continuation},
      {"also here", "Al", LineKind::File, "ALSO", "here"},
      {"+", "++", LineKind::NonFile},
      {"util.zip   Disk utilities  ", "", LineKind::File, "UTIL.ZIP", "Disk utilities  "},
      {"README", "", LineKind::File, "README", ""},
      {"README   ", "", LineKind::File, "README", ""},
      // A tab behind the first character ends the name, and leading tabs and
      // blanks of the description go with it; a tab in front stays in the name.
      {"clip.exe\tPatch", "", LineKind::File, "CLIP.EXE", "Patch"},
      {"clip.exe \t \t Patch\tfor 5.2", "", LineKind::File, "CLIP.EXE", "Patch\tfor 5.2"},
      {"a\tb c", "", LineKind::File, "A", "b c"},
      {"clip.exe\t", "", LineKind::File, "CLIP.EXE", ""},
      {"\tTAB.ZIP x", "", LineKind::File, "\tTAB.ZIP", "x"},
      {"\t\tx", "", LineKind::File, "\t", "x"},
      {"-----------", "", LineKind::File, "-----------", ""},
      {"*.* all", "", LineKind::File, "*.*", "all"},
      {"@ab$\x84z.zip x", "", LineKind::File, "@AB$\x84Z.ZIP", "x"},
      {"qelt-1.0.2-linux-x86_64.tar.gz Release", "", LineKind::File,
       "QELT-1.0.2-LINUX-X86_64.TAR.GZ", "Release"},
  };
  for (const GrammarCase& c : cases) {
    SCOPED_TRACE("line: " + c.line + " prefix: " + c.prefix);
    EXPECT_EQ(ClassifyLine(c.line, c.prefix), c.kind);
    EXPECT_EQ(IsNonFileEntry(c.line, c.prefix), c.kind != LineKind::File);
    if (c.kind != LineKind::File) continue;
    Text name = "old";
    std::string_view description = "old";
    CutFileLine(c.line, name, description);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(description, c.description);
  }
}

struct EntryCase {
  std::string entry;
  std::string prefix;
  bool nonFile;
  std::string name = {};  // for file entries
  std::string description = {};
};

// An entry is a file entry or a non-file entry by its first line; its
// continuation lines never change that, and the name never runs into them.
TEST(Grammar, EntriesAreClassifiedByTheirFirstLine) {
  const EntryCase cases[] = {
      // An empty line with indented continuation lines (EXTDESC one blank).
      {"\r\n Source Code CDROM\r\n ------", " ", true},
      {"\r\n+ more", "+", true},
      {"; remark\r\n+ more", "+", true},
      // A continuation line before the first entry, with its followers.
      {"+ orphan\r\n+ more", "+", true},
      {"GAME.ZIP A game\r\n+ more text", "+", false, "GAME.ZIP", "A game\r\n+ more text"},
      // A name-only line keeps its continuation lines as its description.
      {"README\r\n+ more", "+", false, "README", "\r\n+ more"},
      {"README  \r\n more", " ", false, "README", "\r\n more"},
      {"clip.exe\r\n\tindented", "\t", false, "CLIP.EXE", "\r\n\tindented"},
      {"a.zip\tOne\r\n| two", "|", false, "A.ZIP", "One\r\n| two"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE("entry: " + c.entry + " prefix: " + c.prefix);
    EXPECT_EQ(IsNonFileEntry(c.entry, c.prefix), c.nonFile);
    if (c.nonFile) continue;
    Text name;
    std::string_view description;
    CutFileLine(c.entry, name, description);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(description, c.description);
  }
}

// Which catalogues have indented continuation lines. Each case is a
// catalogue, its lines joined by "|" here.
TEST(Grammar, IndentedContinuationLayout) {
  const std::pair<std::string, bool> cases[] = {
      {"A.ZIP one|   more on A", true},
      {"A.ZIP one|\tmore on A", true},
      {"A.ZIP one|   more|   and more", true},
      {"-DASH.ZIP one|   more on it", true},  // a file line, however it begins
      {"A.ZIP one|B.ZIP two|C.ZIP three", false},
      {" Heading|A.ZIP one|B.ZIP two", false},
      {" Heading|  ----|A.ZIP one", false},
      {"A.ZIP one||  Section two|B.ZIP two", false},  // an empty line between
      {"A.ZIP one|[ Section ]|  note|B.ZIP two", false},
      {"A.ZIP one|   |B.ZIP two", false},  // blanks only: an empty line
      {"A.ZIP one|+ more", false},          // marked, not indented
      {"", false},
  };
  for (const auto& [joined, layout] : cases) {
    std::vector<Text> lines;
    for (std::size_t at = 0;;) {
      const std::size_t bar = joined.find('|', at);
      lines.push_back(joined.substr(at, bar - at));
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
    EXPECT_EQ(HasIndentedContinuations(lines), layout) << joined;
  }
}

TEST(Grammar, ANameThatLeadsOutOfItsDirectoryIsNeverSearchedFor) {
  const struct {
    std::string_view name;
    bool listable;
  } cases[] = {{"", true},          {"GAME.ZIP", true},  {"\xff\x80\xdc.ZIP", true},
               {"..\\X.ZIP", false}, {"SUB/X.ZIP", false}, {"C:X.ZIP", false},
               {"X.ZIP:", false}};
  for (const auto& c : cases) EXPECT_EQ(Listable(c.name), c.listable) << c.name;
}

TEST(Grammar, SwitchesAreSubstrings) {
  EXPECT_TRUE(SwitchOn("/U/S/K/M/W", "/K"));
  EXPECT_TRUE(SwitchOn("/W /S", "/S"));
  EXPECT_TRUE(SwitchOn("/SW", "/S"));
  EXPECT_FALSE(SwitchOn("/SW", "/W"));
  EXPECT_FALSE(SwitchOn("", "/U"));
}

}  // namespace
}  // namespace area
