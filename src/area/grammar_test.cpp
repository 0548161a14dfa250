#include <gtest/gtest.h>

#include <string>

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
      {"GAME.ZIP A game\r\n+ more text", "+", LineKind::File, "GAME.ZIP", "A game\r\n+ more text"},
      // A name-only line keeps its continuation lines as its description.
      {"README\r\n+ more", "+", LineKind::File, "README", "\r\n+ more"},
      // Only the blank separates; other first characters name files.
      {"\tTAB.ZIP x", "", LineKind::File, "\tTAB.ZIP", "x"},
      {"a\tb c", "", LineKind::File, "A\tB", "c"},
      {"-----------", "", LineKind::File, "-----------", ""},
      {"*.* all", "", LineKind::File, "*.*", "all"},
      {"@ab$\x84z.zip x", "", LineKind::File, "@AB$\x84Z.ZIP", "x"},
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

TEST(Grammar, SwitchesAreSubstrings) {
  EXPECT_TRUE(SwitchOn("/U/S/K/M/W", "/K"));
  EXPECT_TRUE(SwitchOn("/W /S", "/S"));
  EXPECT_TRUE(SwitchOn("/SW", "/S"));
  EXPECT_FALSE(SwitchOn("/SW", "/W"));
  EXPECT_FALSE(SwitchOn("", "/U"));
}

TEST(Grammar, MonthNames) {
  const std::pair<int, std::string> cases[] = {{0, "???"},  {1, "Jan"}, {2, "Feb"},
                                               {12, "Dec"}, {13, ""},   {15, ""}};
  for (const auto& [month, text] : cases) EXPECT_EQ(MonthName(month), text) << month;
}

}  // namespace
}  // namespace area
