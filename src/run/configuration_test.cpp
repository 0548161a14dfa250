#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "board/board.h"
#include "run/run.h"
#include "support/fatal.h"
#include "support/scratch.h"

namespace run {
namespace {

namespace fs = std::filesystem;

class ConfigurationTest : public ::testing::Test {
 protected:
  void TearDown() override {
    textio::CloseAll();
  }

  // Writes the configuration text to a file and reads it.
  void Read(const std::string& text) {
    std::string name = dir_ + "/QELT.CFG";
    std::ofstream(name, std::ios::binary) << text;
    config_ = ReadConfiguration(name);
  }
  // The number of the fatal error that reading the text raises, 0 for none.
  int FailureOf(const std::string& text) {
    return support::FailureOf([&] { Read(text); });
  }

  support::ScratchDir scratch_{"config"};
  const std::string dir_ = scratch_.Dir();
  board::Config config_;  // as the last Read read it
};

TEST_F(ConfigurationTest, EveryKeywordStoresItsFields) {
  Read(
      "AVAIL, all.txt\r\n"
      "AVAILANSI, All.Ans\r\n"
      "AVAILHTML, All.Htm\r\n"
      "HTMLBASE, \"https://bbs.example.org/get?a=1,f=\"\r\n"
      "HTMLTITLE, \"  Files of !A, new \"\r\n"
      "AVAILJSON, All.Json\r\n"
      "COLOR, 1;36, 0;32, 0;33, 0;37, 1;31, 1;37\r\n"
      "LISTAREAS\r\n"
      "NODATE\r\n"
      "NOSIZE\r\n"
      "DIZ\r\n"
      "NOFILE, files.bbs\r\n"
      "NOFILE, *.bak\r\n"
      "EXTDESC, +\r\n"
      "MISSING, <gone>\r\n"
      "UPDATE, No description yet\r\n"
      "AREA, General files, areas\\gen\\, /s/w\r\n"
      "AREA, Games, areas\\games\\, /M\r\n"
      "HEADER, 1;37, Files as of !A\r\n"
      "FOOTER, , Total !K bytes\r\n"
      "DIRHEADER, 1;33, Area !D: !E\r\n"
      "DIRFOOTER, 0;37, !H files\r\n");
  const board::Config& s = config_;
  EXPECT_FALSE(s.settings.ConfigErrorSeen);
  EXPECT_TRUE(s.settings.asciiEnabled);
  EXPECT_EQ(s.settings.asciiFileName, "all.txt");  // names are kept as written
  EXPECT_TRUE(s.settings.ansiEnabled);
  EXPECT_EQ(s.settings.ansiFileName, "All.Ans");
  EXPECT_TRUE(s.settings.htmlEnabled);
  EXPECT_EQ(s.settings.htmlFileName, "All.Htm");
  EXPECT_TRUE(s.settings.htmlLinks);
  EXPECT_EQ(s.settings.htmlBase, "https://bbs.example.org/get?a=1,f=");
  EXPECT_TRUE(s.settings.htmlTitleSet);
  EXPECT_EQ(s.settings.htmlTitle, "  Files of !A, new ");  // macro codes replaced only when written
  EXPECT_TRUE(s.settings.jsonEnabled);
  EXPECT_EQ(s.settings.jsonFileName, "All.Json");
  EXPECT_EQ(s.settings.colours.nameColour, "1;36");  // wrapped only later, by the run
  EXPECT_EQ(s.settings.colours.sizeColour, "0;32");
  EXPECT_EQ(s.settings.colours.dateColour, "0;33");
  EXPECT_EQ(s.settings.colours.descColour, "0;37");
  EXPECT_EQ(s.settings.colours.missingColour, "1;31");
  EXPECT_EQ(s.settings.colours.textColour, "1;37");
  EXPECT_TRUE(s.settings.listAreas);
  EXPECT_TRUE(s.settings.noDate);
  EXPECT_TRUE(s.settings.noSize);
  EXPECT_TRUE(s.settings.diz);
  ASSERT_EQ(s.nofilePatterns.count, 2);
  EXPECT_EQ(s.nofilePatterns.patterns[1], "FILES.BBS");
  EXPECT_EQ(s.nofilePatterns.patterns[2], "*.BAK");
  EXPECT_EQ(s.settings.extDescPrefix, "+");
  EXPECT_EQ(s.settings.missingText, "<gone>");
  EXPECT_EQ(s.settings.updateText, "No description yet");
  ASSERT_EQ(s.areaList.areaCount, 2);
  EXPECT_EQ(s.areaList.areas[1].description, "General files");
  EXPECT_EQ(s.areaList.areas[1].path, "areas\\gen\\");
  EXPECT_EQ(s.areaList.areas[1].switches, "/S/W");
  EXPECT_EQ(s.areaList.areas[2].description, "Games");
  ASSERT_EQ(s.header.lines.size(), 1u);
  EXPECT_EQ(s.header.lines[0].text, "Files as of !A");
  EXPECT_EQ(s.header.lines[0].colourPrefix, "\x1b[0;1;37m");
  ASSERT_EQ(s.footer.lines.size(), 1u);
  EXPECT_EQ(s.footer.lines[0].colourPrefix, "\x1b[0;m");
  EXPECT_EQ(s.footer.lines[0].text, "Total !K bytes");
  ASSERT_EQ(s.dirHeader.lines.size(), 1u);
  EXPECT_EQ(s.dirHeader.lines[0].text, "Area !D: !E");
  ASSERT_EQ(s.dirFooter.lines.size(), 1u);
  EXPECT_EQ(s.dirFooter.lines[0].colourPrefix, "\x1b[0;0;37m");
}

TEST_F(ConfigurationTest, KeywordsInAnyCaseAndEntriesOverSeveralLines) {
  // LF line ends as an editor on the host writes them; fields of one entry
  // may stand on lines of their own.
  Read("area, One\n  one\\ \n/m\nAvail, x.txt\nHeader\n0\n\"  a, b  \"\n");
  const board::Config& s = config_;
  EXPECT_FALSE(s.settings.ConfigErrorSeen);
  ASSERT_EQ(s.areaList.areaCount, 1);
  EXPECT_EQ(s.areaList.areas[1].path, "one\\");
  EXPECT_EQ(s.areaList.areas[1].switches, "/M");
  EXPECT_EQ(s.settings.asciiFileName, "x.txt");
  ASSERT_EQ(s.header.lines.size(), 1u);
  EXPECT_EQ(s.header.lines[0].text, "  a, b  ");  // quoted: commas and blanks kept
}

TEST_F(ConfigurationTest, RemDropsTheRestOfItsLineOrTheNextLine) {
  Read(
      "REM, AVAIL, commented.txt\r\n"  // the rest of its own line
      "REM\r\n"                        // alone: the whole next line
      "AVAIL, dropped.txt\r\n"
      "rem, \"unbalanced\r\n"
      "\r\n"
      "   \r\n"
      ",\r\n"
      "AVAILANSI, kept.ans\r\n");
  const board::Config& s = config_;
  EXPECT_FALSE(s.settings.ConfigErrorSeen);
  EXPECT_FALSE(s.settings.asciiEnabled);
  EXPECT_EQ(s.settings.ansiFileName, "kept.ans");
}

TEST_F(ConfigurationTest, UnknownKeywordsAreReportedAndReadingGoesOn) {
  testing::internal::CaptureStdout();
  Read(
      "REM this is one field\r\n"
      "frob, a b, C\r\n"
      "HEADER, 0, one, two\r\n"  // an unquoted comma cuts the text
      "AVAIL, after.txt\r\n");
  textio::Terminate();  // writes out the console's last row
  std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console,
            "UNKNOWN COMMAND: REM this is one field\n"
            "UNKNOWN COMMAND: frob\n"
            "UNKNOWN COMMAND: a b\n"
            "UNKNOWN COMMAND: C\n"
            "UNKNOWN COMMAND: two\n");
  const board::Config& s = config_;
  EXPECT_TRUE(s.settings.ConfigErrorSeen);
  EXPECT_EQ(s.header.lines.at(0).text, "one");
  EXPECT_EQ(s.settings.asciiFileName, "after.txt");
}

TEST_F(ConfigurationTest, RepeatedKeywordsKeepTheLastValueOrAppend) {
  Read(
      "MISSING, first\r\nMISSING, second\r\n"
      "AVAIL, a.txt\r\nAVAIL, b.txt\r\n"
      "AVAILHTML, a.htm\r\nAVAILHTML, b.htm\r\n"
      "HTMLBASE, http://a/\r\nHTMLBASE,\r\n"
      "HTMLTITLE, one\r\nHTMLTITLE,\r\n"
      "AVAILJSON, a.json\r\nAVAILJSON, b.json\r\n"
      "COLOR, 1, 2, 3, 4, 5, 6\r\nCOLOR, a, b, c, d, e, f\r\n"
      "NODATE\r\nNODATE\r\n"
      "NOFILE, one\r\nNOFILE, two\r\n");
  const board::Config& s = config_;
  EXPECT_EQ(s.settings.missingText, "second");
  EXPECT_EQ(s.settings.asciiFileName, "b.txt");
  EXPECT_EQ(s.settings.htmlFileName, "b.htm");
  EXPECT_TRUE(s.settings.htmlLinks);  // an empty prefix: links beside the page
  EXPECT_EQ(s.settings.htmlBase, "");
  EXPECT_TRUE(s.settings.htmlTitleSet);  // an empty title stays empty
  EXPECT_EQ(s.settings.htmlTitle, "");
  EXPECT_EQ(s.settings.jsonFileName, "b.json");
  EXPECT_EQ(s.settings.colours.nameColour, "a");
  EXPECT_EQ(s.settings.colours.textColour, "f");
  EXPECT_TRUE(s.settings.noDate);
  EXPECT_EQ(s.nofilePatterns.count, 2);
  EXPECT_EQ(s.nofilePatterns.patterns[2], "TWO");
}

TEST_F(ConfigurationTest, ListsHaveNoFixedCapacity) {
  std::string text;
  for (int i = 1; i <= 501; ++i) text += "AREA, Area " + std::to_string(i) + ", d\\, \r\n";
  for (int i = 1; i <= 51; ++i) text += "HEADER, 0, line " + std::to_string(i) + "\r\n";
  for (int i = 1; i <= 101; ++i) text += "NOFILE, *." + std::to_string(i) + "\r\n";
  Read(text);
  const board::Config& s = config_;
  ASSERT_EQ(s.areaList.areaCount, 501);
  EXPECT_EQ(s.areaList.areas[501].description, "Area 501");
  ASSERT_EQ(s.header.lines.size(), 51u);
  EXPECT_EQ(s.header.lines[50].text, "line 51");
  ASSERT_EQ(s.nofilePatterns.count, 101);
  EXPECT_EQ(s.nofilePatterns.patterns[101], "*.101");
}

TEST_F(ConfigurationTest, TheEndOfTheFileInsideAnEntry) {
  struct Case {
    const char* text;
    int number;  // the fatal error, 0 for none
  } cases[] = {
      {"AREA, Cut short\r\n", textio::err::kInputPastEnd},
      {"AREA, a, b\\\r\n", textio::err::kInputPastEnd},
      {"AVAIL, x.txt\r\nREM", textio::err::kInputPastEnd},  // REM alone on the last line
      {"COLOR, 1, 2, 3\r\n", textio::err::kInputPastEnd},
      {"HEADER, 0,   \r\n", 0},  // an empty text
      {"HEADER, 0,", textio::err::kInputPastEnd},
      // A quote that nothing closes swallows the rest of the file.
      {"HEADER, 0, \"never closed\r\nAREA, a, b\\, /M\r\n", textio::err::kInputPastEnd},
      {"HEADER, 0, \"never closed", textio::err::kInputPastEnd},
      {"REM, \"\r\nHEADER, 0, \"", textio::err::kInputPastEnd},
      {"HEADER, 0, \"closed\"", 0},
      {"HEADER, 0, \"two\r\nlines\"  \r\n", 0},
      {"HEADER, 0, ab\"c", 0},  // a quote inside a field is a character
      {"HEADER, 0, \"\"", 0},
  };
  for (const Case& c : cases) {
    config_ = {};
    textio::CloseAll();
    EXPECT_EQ(FailureOf(c.text), c.number) << c.text;
  }
}

TEST_F(ConfigurationTest, MissingFileIsFileNotFound) {
  try {
    ReadConfiguration(dir_ + "/NONE.CFG");
    FAIL() << "no fatal error";
  } catch (const textio::FatalError& error) {
    EXPECT_EQ(error.number, textio::err::kFileNotFound);
    EXPECT_EQ(error.unit, "QELT0729");
  }
}

TEST(ConfigFileNameOf, FromTheCommandTail) {
  struct Case {
    const char* tail;
    const char* name;
  } cases[] = {
      {"", "QELT.CFG"},           {"   ", "QELT.CFG"},
      {"  my.cfg", "MY.CFG"},     {"board\\Qelt.Cfg", "BOARD\\QELT.CFG"},
      {"two words", "TWO WORDS"}, {"\xe4x.cfg", "\xe4X.CFG"},  // only a to z change
  };
  for (const Case& c : cases) EXPECT_EQ(ConfigFileNameOf(c.tail), c.name) << c.tail;
}

TEST(ElapsedSeconds, CountsFromTheStartAcrossMidnight) {
  EXPECT_FLOAT_EQ(ElapsedSeconds(100.0f, 112.5f), 12.5f);
  EXPECT_FLOAT_EQ(ElapsedSeconds(86399.0f, 1.5f), 2.5f);
  EXPECT_FLOAT_EQ(ElapsedSeconds(5.0f, 5.0f), 0.0f);
}

}  // namespace
}  // namespace run

namespace run {
namespace {

// What the reader notices, with the line of each entry: unknown keywords, an
// entry whose fields run onto the next line, a path without a separator.
TEST_F(ConfigurationTest, NoticesAreTiedToTheLineOfTheirEntry) {
  const struct {
    const char* text;
    std::vector<std::string> unknown;
    std::vector<std::string> warnings;
  } cases[] = {
      {"AREA, Games, games\\, /U\r\nAVAIL, all.txt\r\n", {}, {}},
      {"REM, first\r\n\r\nFOO, bar\r\n",
       {":3: unknown keyword \"FOO\"", ":3: unknown keyword \"bar\""},
       {}},
      {"AREA, Games, games\\\r\nNODATE\r\n", {}, {":1: AREA takes its switches from :2: \"NODATE\""}},
      {"AREA\r\n  Games, games/, /W\r\n", {}, {":1: AREA takes its description from :2: \"Games\""}},
      {"AVAIL, a.txt\r\nAREA, Games, games, /W\r\n",
       {},
       {":2: the path \"games\" of AREA \"Games\" does not end in \\ or /: file names are joined "
        "to it directly"}},
      {"AREA, Here, , /W\r\nAREA, Root, C:, /W\r\n",  // the current directory; a drive
       {":2: AREA \"C:\" names the drive C:, which no DRIVE maps to a host directory (DRIVE, C, "
        "/srv/bbs for example)"},
       {}},
      // Drives mapped, before or after the paths that name them.
      {"AREA, Root, C:\\FILES\\, /W\r\nDRIVE, c, /srv/bbs\r\nDRIVE, D:, cd\r\nLOG, d:bbs.log\r\n",
       {},
       {}},
      {"DRIVE, CD, /mnt\r\nDRIVE, E\r\n\r\n",
       {":1: DRIVE takes a drive letter, then the host directory it stands for",
        ":2: DRIVE E takes the host directory it stands for"},
       {":2: DRIVE takes its host directory from :3: \"\""}},
      // Values that are not of their keyword's kind stop the run.
      {"LOCKWAIT, 30s\r\nDROPLIMIT, 50%\r\nGUARDS, NO\r\n",
       {":1: LOCKWAIT takes a number of seconds",
        ":2: DROPLIMIT takes a percentage, a whole number from 0 to 100", ":3: GUARDS takes ON or OFF"},
       {}},
      // Switches and colours that do not do what they seem to.
      {"AREA, Games, games/, SMW\r\nAREA, Docs, docs/, /S/X\r\n",
       {},
       {":1: AREA \"Games\": the switches \"SMW\" have no slash: they are read as no switch at all "
        "(write /S/M/W)",
        ":2: AREA \"Docs\": /X is no switch (the switches are /U, /S, /K, /M and /W)"}},
      {"COLOR, 1;36, 0;32, yellow, 0;37, 1;31, 1;37\r\nHEADER, bold, Hello\r\nFOOTER, , Bye\r\n",
       {},
       {":1: COLOR field 3 \"yellow\" is not a list of numbers separated by ;",
        ":2: HEADER colour \"bold\" is not a list of numbers separated by ;"}},
      // A quote that runs on is told at the line where it opens; a "#" line
      // gets one hint.
      {"HEADER, 0, \"Welcome\r\nAVAIL, all.txt\r\nFOOTER, 0, \"Bye\"\r\n",
       {":3: unknown keyword \"Bye\\\"\""},
       {":1: the quoted field that starts here runs on to line 3"}},
      {"# first\r\n# second\r\n",
       {":1: unknown keyword \"# first\"", ":2: unknown keyword \"# second\""},
       {":1: comments are written REM, and the text behind it"}},
  };
  for (const auto& c : cases) {
    config_ = {};
    Read(c.text);
    // The name of the configuration, as given, stands in front of every line.
    const std::string name = dir_ + "/QELT.CFG";
    std::vector<std::string> unknown, warnings;
    for (const auto& line : config_.unknownKeywords) unknown.push_back(line.substr(name.size()));
    for (const auto& line : config_.configWarnings) {
      std::string rest = line.substr(name.size());
      for (auto at = rest.find(name); at != std::string::npos; at = rest.find(name)) {
        rest.erase(at, name.size());
      }
      warnings.push_back(rest);
    }
    EXPECT_EQ(unknown, c.unknown) << c.text;
    EXPECT_EQ(warnings, c.warnings) << c.text;
    EXPECT_EQ(config_.settings.ConfigErrorSeen, !c.unknown.empty()) << c.text;
  }
}

TEST_F(ConfigurationTest, LogAndLockWait) {
  EXPECT_EQ(config_.settings.lockWait, 600);
  Read("LOG, logs\\qelt.log\r\nLOCKWAIT, 30\r\n");
  EXPECT_EQ(config_.settings.logFileName, "logs\\qelt.log");
  EXPECT_EQ(config_.settings.lockWait, 30);
  for (const char* bad : {"LOCKWAIT, ten\r\n", "LOCKWAIT, -1\r\n", "LOCKWAIT, \r\n"}) {
    config_ = {};
    Read(bad);
    EXPECT_TRUE(config_.settings.ConfigErrorSeen) << bad;
    EXPECT_EQ(config_.settings.lockWait, 600) << bad;
  }
}

// DROPLIMIT takes a percentage, GUARDS ON or OFF; anything else stops the run.
TEST_F(ConfigurationTest, DropLimitAndGuards) {
  EXPECT_EQ(config_.settings.dropLimit, board::Settings::kNoDropLimit);
  EXPECT_TRUE(config_.settings.guards);
  const struct {
    const char* text;
    long dropLimit;
    bool guards;
  } cases[] = {
      {"DROPLIMIT, 50\r\n", 50, true},
      {"DROPLIMIT, 0\r\nDROPLIMIT, 100\r\n", 100, true},  // the last one holds
      {"GUARDS, off\r\n", board::Settings::kNoDropLimit, false},
      {"GUARDS, OFF\r\nGUARDS, On\r\n", board::Settings::kNoDropLimit, true},
  };
  for (const auto& c : cases) {
    config_ = {};
    Read(c.text);
    EXPECT_EQ(config_.settings.dropLimit, c.dropLimit) << c.text;
    EXPECT_EQ(config_.settings.guards, c.guards) << c.text;
  }
  for (const char* bad : {"DROPLIMIT, 101\r\n", "DROPLIMIT, 50%\r\n", "DROPLIMIT, -1\r\n",
                          "DROPLIMIT, \r\n", "GUARDS, NO\r\n", "GUARDS, \r\n"}) {
    config_ = {};
    Read(bad);
    EXPECT_TRUE(config_.settings.ConfigErrorSeen) << bad;
  }
}

// A drive letter at the start of a path, mapped by a DRIVE before or after it;
// paths without one, and texts that are no paths, stay as they are.
TEST_F(ConfigurationTest, DrivesMapConfiguredPaths) {
  Read("\xEF\xBB\xBF" "AREA, Mex, C:\\BBS\\FILES\\MEX\\, /W\r\n"
       "AREA, Here, gen/, /W\r\n"
       "AVAIL, c:AVAIL.TXT\r\nAVAILANSI, D:\\avail.ans\r\nLOG, C:/logs/qelt.log\r\n"
       "AVAILJSON, d:avail.json\r\n"
       "HEADER, 0, C:\\ is drive C\r\n"
       "DRIVE, C, /srv/bbs\r\nDRIVE, d:, /mnt/cd/\r\n");
  EXPECT_FALSE(config_.settings.ConfigErrorSeen) << "the byte-order mark is no part of AREA";
  EXPECT_EQ(config_.areaList.areas[1].path, "/srv/bbs\\BBS\\FILES\\MEX\\");
  EXPECT_EQ(config_.areaList.areas[2].path, "gen/");
  EXPECT_EQ(config_.settings.asciiFileName, "/srv/bbs/AVAIL.TXT");
  EXPECT_EQ(config_.settings.ansiFileName, "/mnt/cd/avail.ans");
  EXPECT_EQ(config_.settings.logFileName, "/srv/bbs/logs/qelt.log");
  EXPECT_EQ(config_.settings.jsonFileName, "/mnt/cd/avail.json");
  EXPECT_EQ(config_.header.lines[0].text, "C:\\ is drive C");
}

// A fatal error while an entry is read names the configuration and the line
// of the entry's keyword.
TEST_F(ConfigurationTest, AFatalErrorNamesTheEntrysLine) {
  try {
    Read("REM, a board\r\n\r\nAREA, Games\r\n");
    FAIL() << "no fatal error";
  } catch (const textio::FatalError& error) {
    EXPECT_EQ(textio::ErrorLineOf(error), "qelt: " + dir_ + "/QELT.CFG:3: Input past end of file");
  }
}

}  // namespace
}  // namespace run
