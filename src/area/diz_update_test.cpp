// "/U" with DIZ: new archives get the description they carry.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "area/area.h"
#include "area/test_board.h"
#include "diz/test_archives.h"
#include "board/board.h"

namespace area {
namespace {

using diz::testing::MakeArchive;
using diz::testing::MakeLzh;
using diz::testing::Member;
using testing::TestBoard;

// "Line 1" .. "Line n", each ended with CR LF.
std::string NumberedLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "Line " + std::to_string(i) + "\r\n";
  return text;
}

// What the numbered lines become: continuation lines after `prefix`, or
// joined after one blank each.
std::string NumberedEntry(const std::string& name, int n, const std::string& prefix) {
  std::string out = name + " Line 1";
  for (int i = 2; i <= n; ++i) {
    out += prefix.empty() ? " " : "\r\n" + prefix;
    out += "Line " + std::to_string(i);
  }
  return out + "\r\n";
}

// One row of the table below: a new file, the settings it meets, and the exact bytes "/U" must add
// after the existing catalogue text, last CR LF included.
struct DizCase {
  const char* what;
  std::string file;     // the new file's name
  std::string archive;  // its bytes
  std::string prefix;   // EXTDESC
  std::string appended;
  bool diz = true;
};

TEST(UpdateWithDiz, NewArchivesGetTheirOwnDescriptions) {
  // Escape sequences vanish, CP437 bytes stay, and Ctrl-Z ends the text before the SAUCE part. The
  // blanks that end line one are dropped but the two that begin line two are kept, so joining
  // without a prefix leaves three blanks: one from the join and two of its own.
  const std::string ansi =
      "\x1B[1;33m\xC9\xCD\xCD\xBB Best \x1B[0mgame \x1B[5m!\x1B[0m   \r\n"
      "\x1B[36m  \x84\x94\x81 by \x1B[1mSomeone\x1B[0m\r\n"
      "\x1A\r\nSAUCE00 after the end of the text";
  // Rows expecting "new" are those where NewFileLines falls back to the UPDATE text: no usable
  // description is found, DIZ is off, or the lines made from it would not read back as the file's
  // entry.
  const DizCase cases[] = {
      {"zip, one line", "GAME.ZIP", MakeArchive("zip", {{"FILE_ID.DIZ", "Great game\r\n"}}), "+",
       "GAME.ZIP Great game\r\n"},
      {"7z, ten lines, EXTDESC", "TEN.7Z", MakeArchive("7zip", {{"file_id.diz", NumberedLines(10)}}),
       "+", NumberedEntry("TEN.7Z", 10, "+")},
      {"7z, ten lines, no EXTDESC", "TEN.7Z",
       MakeArchive("7zip", {{"file_id.diz", NumberedLines(10)}}), "", NumberedEntry("TEN.7Z", 10, "")},
      {"tar.gz, 200 lines, EXTDESC: the first 25 kept", "MANY.TGZ",
       MakeArchive("tar.gz", {{"GAME.EXE", "MZ"}, {"FILE_ID.DIZ", NumberedLines(200)}}), "  | ",
       NumberedEntry("MANY.TGZ", 25, "  | ")},
      {"tar.gz, 200 lines, no EXTDESC: the first 25 kept", "MANY.TGZ",
       MakeArchive("tar.gz", {{"FILE_ID.DIZ", NumberedLines(200)}}), "",
       NumberedEntry("MANY.TGZ", 25, "")},
      {"lzh, CP437, ANSI and Ctrl-Z, EXTDESC", "ART.LZH", MakeLzh({{"FILE_ID.DIZ", ansi}}), "+",
       "ART.LZH \xC9\xCD\xCD\xBB Best game !\r\n+  \x84\x94\x81 by Someone\r\n"},
      {"zip, CP437, ANSI and Ctrl-Z, no EXTDESC", "ART.ZIP",
       MakeArchive("zip", {{"FILE_ID.DIZ", ansi}}), "",
       "ART.ZIP \xC9\xCD\xCD\xBB Best game !   \x84\x94\x81 by Someone\r\n"},
      {"DESC.SDI", "SDI.ZIP", MakeArchive("zip", {{"desc.sdi", "From DESC.SDI\n"}}), "+",
       "SDI.ZIP From DESC.SDI\r\n"},
      {"an entry claiming 4 GiB", "HUGE.TAR",
       diz::testing::TarClaiming("FILE_ID.DIZ", std::uint64_t{4} << 30,
                                 "Huge claim\r\n\x1A" + std::string(100000, 'z')),
       "+", "HUGE.TAR Huge claim\r\n"},
      {"damaged", "BAD.ZIP",
       diz::testing::BreakLastZipEntry(MakeArchive("zip", {{"FILE_ID.DIZ", std::string(2000, 'd')}})),
       "+", "BAD.ZIP new\r\n"},
      {"encrypted", "SECRET.ZIP",
       MakeArchive("zip", {{"FILE_ID.DIZ", "Hidden\r\n"}}, "zip:encryption=zipcrypt", "secret"), "+",
       "SECRET.ZIP new\r\n"},
      {"not an archive, named .zip", "TEXT.ZIP", "Great game\r\n", "+", "TEXT.ZIP new\r\n"},
      {"a description in a subfolder", "NESTED.ZIP",
       MakeArchive("zip", {{"GAME/FILE_ID.DIZ", "Nested\r\n"}}), "+", "NESTED.ZIP new\r\n"},
      {"a symbolic link named FILE_ID.DIZ", "LINK.TAR",
       MakeArchive("ustar", {{"FILE_ID.DIZ", "FILES.BBS", Member::Symlink}}), "+",
       "LINK.TAR new\r\n"},
      {"a description of blanks only", "BLANK.ZIP",
       MakeArchive("zip", {{"FILE_ID.DIZ", "  \r\n\x1B[0m\r\n"}}), "+", "BLANK.ZIP new\r\n"},
      {"without DIZ", "GAME.ZIP", MakeArchive("zip", {{"FILE_ID.DIZ", "Great game\r\n"}}), "+",
       "GAME.ZIP new\r\n", false},
      // A file line that would be read back as a continuation line: the
      // UPDATE line, which does not, is appended instead.
      {"a description that would not read back", "GAME.ZIP",
       MakeArchive("zip", {{"FILE_ID.DIZ", "Great game\r\n"}}), "GAME.ZIP Gr", "GAME.ZIP new\r\n"},
  };
  const std::string before = "OLD.ZIP An old file\r\n";
  for (const DizCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard b;
    b.Put("FILES.BBS", before);
    // The catalogue already names this file, so "/U" must leave it alone; only the row's file is
    // new.
    b.Put("OLD.ZIP", "x");
    b.Put(c.file, c.archive);
    board::Config& st = b.config;
    st.settings.diz = c.diz;
    st.settings.extDescPrefix = c.prefix;
    st.nofilePatterns.patterns.push_back("FILES.BBS");
    // BuildExcludeList reads patterns 1 to count, so the pushed pattern has no effect until count
    // covers it.
    st.nofilePatterns.count = 1;

    // A dry run writes nothing and reads in the entry the real run appends.
    b.Run("/U", Mode::DryRun);
    // The dry run has to come first: once a real run has appended the file, it is no longer new
    // and no entry would be made for it.
    EXPECT_EQ(b.Read("FILES.BBS"), before);
    // Slot 0 holds no entry, slot 1 is OLD.ZIP and slot 2 the new file. This is an ASSERT because
    // the next check indexes slot 2.
    ASSERT_EQ(b.tables.EntryList.size(), 3u);
    // An entry keeps CR LF between its lines but not after the last, so one is added to match the
    // catalogue's bytes.
    EXPECT_EQ(b.tables.EntryList[2] + "\r\n", c.appended);

    b.Run("/U");
    EXPECT_EQ(b.Read("FILES.BBS"), before + c.appended);
    // Read back in the same run, the new lines are the new file's one entry.
    const std::vector<Text>& entries = b.tables.EntryList;
    ASSERT_EQ(entries.size(), 3u);
    Text name;
    std::string_view description;
    CutFileLine(entries[2], name, description);
    EXPECT_EQ(name, c.file);
    EXPECT_EQ(entries[2] + "\r\n", c.appended);
    // A second run adds nothing.
    b.Run("/U");
    // This run reads the appended lines from disk. Were the file line not recognised there, the
    // file would count as new again and be appended twice.
    EXPECT_EQ(b.Read("FILES.BBS"), before + c.appended);
  }
}

// The order is that of the names as the search gives them, in capitals. By the host's spelling
// "C.7Z" would come first, as capitals sort before small letters.
TEST(UpdateWithDiz, SeveralNewFilesInByteOrder) {
  TestBoard b;
  b.Put("FILES.BBS", "");
  b.Put("b.zip", MakeArchive("zip", {{"FILE_ID.DIZ", "Bee\r\nsecond\r\n"}}));
  b.Put("a.txt", "plain text");
  b.Put("C.7Z", MakeArchive("7zip", {{"FILE_ID.DIZ", "Sea\r\n"}}));
  board::Config& st = b.config;
  st.settings.diz = true;
  st.settings.extDescPrefix = "+";
  st.nofilePatterns.patterns.push_back("FILES.BBS");
  st.nofilePatterns.count = 1;
  // The text file carries no description and gets the UPDATE text, while its neighbours get their
  // own, all in one append.
  const std::string expected = "A.TXT new\r\nB.ZIP Bee\r\n+second\r\nC.7Z Sea\r\n";
  // The second pass must find all three names in the catalogue and leave it unchanged, with
  // "+second" read as part of B.ZIP's entry and not as a file.
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    b.Run("/U");
    EXPECT_EQ(b.Read("FILES.BBS"), expected);
  }
}

}  // namespace
}  // namespace area
