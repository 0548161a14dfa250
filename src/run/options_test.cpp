#include "run/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace run {
namespace {

struct Case {
  std::vector<std::string_view> args;
  std::string tail;
  std::string flags;  // n q k h v for the flags that are set
  std::vector<std::string> directories;
  std::string error;
};

std::string FlagsOf(const Options& o) {
  std::string f;
  if (o.dryRun) f += 'n';
  if (o.quiet) f += 'q';
  if (o.keepGoing) f += 'k';
  if (o.help) f += 'h';
  if (o.version) f += 'v';
  return f;
}

TEST(OptionsTest, OptionsAndNameWordsInAnyOrder) {
  const Case cases[] = {
      {{}, "", "", {}, ""},
      {{"my.cfg"}, "my.cfg", "", {}, ""},
      // Options before or after the name, once or twice.
      {{"QELT.CFG", "-n"}, "QELT.CFG", "n", {}, ""},
      {{"-n", "-n"}, "", "n", {}, ""},
      {{"-q", "board.cfg", "--keep-going"}, "board.cfg", "qk", {}, ""},
      {{"--dry-run", "--quiet"}, "", "nq", {}, ""},
      // Bundled short options; -C takes the rest of its word or the next one.
      {{"-nqk"}, "", "nqk", {}, ""},
      {{"-qC", "/srv/bbs", "x.cfg"}, "x.cfg", "q", {"/srv/bbs"}, ""},
      {{"-C/srv/bbs"}, "", "", {"/srv/bbs"}, ""},
      {{"-C", "a", "--directory=b", "--directory", "c"}, "", "", {"a", "b", "c"}, ""},
      // "--" ends the options: a name may then begin with a dash.
      {{"--", "-n"}, "-n", "", {}, ""},
      {{"-q", "--", "--help", "x"}, "--help x", "q", {}, ""},
      // A lone dash and the words of a name with blanks stay words.
      {{"-"}, "-", "", {}, ""},
      {{"my", "board.cfg"}, "my board.cfg", "", {}, ""},
      {{"", "", "my.cfg"}, "  my.cfg", "", {}, ""},
      {{"/?"}, "", "h", {}, ""},
      {{"-h"}, "", "h", {}, ""},
      {{"--version"}, "", "v", {}, ""},
      // What is wrong.
      {{"--bogus"}, "", "", {}, "unknown option \"--bogus\""},
      {{"--bogus=1"}, "", "", {}, "unknown option \"--bogus\""},
      {{"-x"}, "", "", {}, "unknown option \"-x\""},
      {{"-nx"}, "", "n", {}, "unknown option \"-x\" in \"-nx\""},
      {{"-V"}, "", "", {}, "unknown option \"-V\""},
      {{"--dry"}, "", "", {}, "unknown option \"--dry\""},
      {{"--quiet=yes"}, "", "", {}, "option --quiet takes no value"},
      {{"-C"}, "", "", {}, "option -C needs a directory"},
      {{"x.cfg", "--directory"}, "x.cfg", "", {}, "option --directory needs a directory"},
      {{"--directory="}, "", "", {""}, "option --directory needs a directory"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view a : c.args) shown += "[" + std::string(a) + "]";
    const Options o = ParseCommandLine(c.args);
    EXPECT_EQ(o.error, c.error) << shown;
    if (!c.error.empty()) continue;
    EXPECT_EQ(o.tail, c.tail) << shown;
    EXPECT_EQ(FlagsOf(o), c.flags) << shown;
    EXPECT_EQ(o.directories, c.directories) << shown;
  }
}

TEST(OptionsTest, UsageNamesEveryOptionAndBothManualPages) {
  std::string usage;
  for (std::string_view line : UsageLines()) {
    EXPECT_LE(line.size(), 80u) << line;
    usage += std::string(line) + "\n";
  }
  for (const char* word : {"--dry-run", "--quiet", "--keep-going", "--directory", "--help",
                           "--version", "-n,", "-q,", "-k,", "-C,", "-h,", " -- ", "qelt(1)",
                           "qelt.cfg(5)"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace run
