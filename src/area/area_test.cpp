/*
 * Runs area passes over small boards and checks the listings, counters and catalogue bytes they
 * leave against hand-written expectations. The usual path is that a TestBoard gets its files and
 * catalogue through Put, its settings through b.config, and then b.Run takes a switch string and
 * returns an ASCII and an ANSI listing, after which b.Read fetches the catalogue. Settings must
 * therefore stand before Run is called. Table-driven tests build a new board for each case, so
 * nothing carries over, and SCOPED_TRACE names the case that failed. Tests that expect a
 * textio::FatalError call textio::CloseAll before looking at the files again.
 */
#include "area/area.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "area/test_board.h"
#include "board/board.h"
#include "textio/textio.h"

namespace area {
namespace {

using testing::TestBoard;
using namespace std::string_literals;

// The files of the listing-line board: sizes of 4, 8, 9 and 10 digits, the
// dates 29 Jul 1990, 5 Jan 1980 and 31 Dec 2001, an excluded backup, a
// directory and a file outside the area.
void PutListingFiles(TestBoard& b) {
  // No SetTime follows for this file, so it keeps the stamp that PutSized gives it, which the
  // listings show as 29-Jul-90. HUGE.ISO relies on the same stamp.
  b.PutSized("GAME.ZIP", 1234);
  b.PutSized("old.arc", 12345678);
  b.SetTime("old.arc", 1980, 1, 5, 10, 0, 0);
  b.PutSized("BIG.LZH", 123456789);
  // The year 2001 checks a two-digit year below 10: the listing pads it with a blank, not a zero,
  // and shows "31-Dec- 1".
  b.SetTime("BIG.LZH", 2001, 12, 31, 23, 59, 58);
  // This size does not fit a signed 32-bit integer, so sizes and byte counters have to be wider
  // than that.
  b.PutSized("HUGE.ISO", 3000000000);
  b.Put("EXCL.BAK", "x");
  // The name exists in the area, but as a directory, so its catalogue entry has to read MISSING.
  std::filesystem::create_directory(b.AreaDir() / "SUBDIR");
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // pass starts. It really exists, which gives the entry that climbs out with ".." something to
  // find if the name were followed as a path.
  std::ofstream(b.Root() / "OUTSIDE.ZIP") << "x";
}

// The names are in mixed case while the listing shows capitals. "g*.zip" matches GAME.ZIP a second
// time, "huge.iso" has no description, and "excl.bak" exists but is excluded, so it appears in no
// expected listing, not even as MISSING.
const char kListingCatalogue[] =
    "  -- Games --\r\n"
    "game.zip   A game\r\n"
    "+ with levels\r\n"
    "old.arc Old archive\r\n"
    "BIG.LZH Big one\r\n"
    "huge.iso\r\n"
    "g*.zip Pattern\r\n"
    "gone.zip Not here\r\n"
    "excl.bak Backup\r\n"
    "subdir A directory\r\n"
    "SUBDIR/../../OUTSIDE.ZIP Up\r\n";

// One combination of switches and column settings with both listings it must give. The files and
// the catalogue are the same for all cases, so differences between the expectations come from
// these fields alone.
struct ListingCase {
  const char* title;
  std::string switches;
  bool noSize = false;
  bool noDate = false;
  std::string ascii;
  // The same lines as in ascii with a tag in front of each part: <t> before a heading, <n> a
  // present name, <s> a size, <d> a date, <e> a description, and <m> both a missing name and the
  // word MISSING.
  std::string ansi;
};

TEST(EntryScan, ListingLineForms) {
  // The name is padded to 12 characters plus a blank, and the size is set right in 8 columns, so
  // 1234 becomes four blanks and "1234". From 9 digits on, the size is written whole behind a "%",
  // as in "%123456789", and pushes the rest of the line to the right. NOSIZE and NODATE take out
  // the column together with its trailing blank.
  const ListingCase cases[] = {
      {"present, missing under /M, excluded, non-file, continuation", "/M", false, false,
       "  -- Games --\r\n"
       "GAME.ZIP         1234 29-Jul-90 A game\r\n+ with levels\r\n"
       "OLD.ARC      12345678  5-Jan-80 Old archive\r\n"
       "BIG.LZH      %123456789 31-Dec- 1 Big one\r\n"
       "HUGE.ISO     %3000000000 29-Jul-90 \r\n"
       "G*.ZIP           1234 29-Jul-90 Pattern\r\n"
       "GONE.ZIP     MISSING Not here\r\n"
       "SUBDIR       MISSING A directory\r\n"
       "SUBDIR/../../OUTSIDE.ZIP MISSING Up\r\n",
       "<t>  -- Games --\r\n"
       "<n>GAME.ZIP     <s>    1234 <d>29-Jul-90 <e>A game\r\n+ with levels\r\n"
       "<n>OLD.ARC      <s>12345678 <d> 5-Jan-80 <e>Old archive\r\n"
       "<n>BIG.LZH      <s>%123456789 <d>31-Dec- 1 <e>Big one\r\n"
       "<n>HUGE.ISO     <s>%3000000000 <d>29-Jul-90 <e>\r\n"
       "<n>G*.ZIP       <s>    1234 <d>29-Jul-90 <e>Pattern\r\n"
       "<m>GONE.ZIP     <m>MISSING <e>Not here\r\n"
       "<m>SUBDIR       <m>MISSING <e>A directory\r\n"
       "<m>SUBDIR/../../OUTSIDE.ZIP <m>MISSING <e>Up\r\n"},
      {"NOSIZE, missing files not listed without /M", "/K", true, false,
       "  -- Games --\r\n"
       "GAME.ZIP     29-Jul-90 A game\r\n+ with levels\r\n"
       "OLD.ARC       5-Jan-80 Old archive\r\n"
       "BIG.LZH      31-Dec- 1 Big one\r\n"
       "HUGE.ISO     29-Jul-90 \r\n"
       "G*.ZIP       29-Jul-90 Pattern\r\n",
       "<t>  -- Games --\r\n"
       "<n>GAME.ZIP     <d>29-Jul-90 <e>A game\r\n+ with levels\r\n"
       "<n>OLD.ARC      <d> 5-Jan-80 <e>Old archive\r\n"
       "<n>BIG.LZH      <d>31-Dec- 1 <e>Big one\r\n"
       "<n>HUGE.ISO     <d>29-Jul-90 <e>\r\n"
       "<n>G*.ZIP       <d>29-Jul-90 <e>Pattern\r\n"},
      {"NODATE", "", false, true,
       "  -- Games --\r\n"
       "GAME.ZIP         1234 A game\r\n+ with levels\r\n"
       "OLD.ARC      12345678 Old archive\r\n"
       "BIG.LZH      %123456789 Big one\r\n"
       "HUGE.ISO     %3000000000 \r\n"
       "G*.ZIP           1234 Pattern\r\n",
       "<t>  -- Games --\r\n"
       "<n>GAME.ZIP     <s>    1234 <e>A game\r\n+ with levels\r\n"
       "<n>OLD.ARC      <s>12345678 <e>Old archive\r\n"
       "<n>BIG.LZH      <s>%123456789 <e>Big one\r\n"
       "<n>HUGE.ISO     <s>%3000000000 <e>\r\n"
       "<n>G*.ZIP       <s>    1234 <e>Pattern\r\n"},
      {"NOSIZE and NODATE", "", true, true,
       "  -- Games --\r\n"
       "GAME.ZIP     A game\r\n+ with levels\r\n"
       "OLD.ARC      Old archive\r\n"
       "BIG.LZH      Big one\r\n"
       "HUGE.ISO     \r\n"
       "G*.ZIP       Pattern\r\n",
       "<t>  -- Games --\r\n"
       "<n>GAME.ZIP     <e>A game\r\n+ with levels\r\n"
       "<n>OLD.ARC      <e>Old archive\r\n"
       "<n>BIG.LZH      <e>Big one\r\n"
       "<n>HUGE.ISO     <e>\r\n"
       "<n>G*.ZIP       <e>Pattern\r\n"},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.title);
    TestBoard b;
    PutListingFiles(b);
    b.Put("FILES.BBS", kListingCatalogue);
    board::Config& st = b.config;
    st.settings.extDescPrefix = "+";
    st.settings.noSize = c.noSize;
    st.settings.noDate = c.noDate;
    // The pattern list carries its own count, so the next line has to go with every push_back.
    st.nofilePatterns.patterns.push_back("*.BAK");
    st.nofilePatterns.count = 1;
    testing::Listings got = b.Run(c.switches);
    EXPECT_EQ(got.ascii, c.ascii);
    EXPECT_EQ(got.ansi, c.ansi);
    // Five present files, whatever the listing shows of them; the sizes
    // count also with NOSIZE on.
    EXPECT_EQ(b.counters.AreaFiles, 5);
    // The second 1234 is GAME.ZIP again, found through "g*.zip": a file counts once for each entry
    // that matches it. The sum is 3135804935, hence the LL that makes the addition 64 bits wide.
    EXPECT_EQ(b.counters.AreaBytes, 1234 + 12345678 + 123456789 + 3000000000LL + 1234);
    // The run covers a single area, so the totals must equal the area's own counters.
    EXPECT_EQ(b.counters.TotalFiles, 5);
    EXPECT_EQ(b.counters.TotalBytes, b.counters.AreaBytes);
  }
}

// A catalogue with the files that are present, checked three ways after one run: both listings and
// the rewritten catalogue.
struct EntryCase {
  const char* title;
  // Goes into extDescPrefix. A single blank makes indented lines continuations, and an empty
  // string means that no line is one.
  std::string prefix;
  std::vector<std::string> files;  // each of one byte
  std::string catalogue;
  std::string ascii;
  std::string ansi;
  std::string written;  // by "/K/M/W"
};

// Entries that a catalogue holds in the wild: each is listed under its whole
// name and is dropped by "/K" only when its file is truly missing.
TEST(EntryScan, EntriesOfRealCatalogues) {
  // The runs of blanks follow from the columns: 12 for the name, one blank and 8 for the size put
  // the last digit of the size in column 21, so "A.ZIP" (5) needs 15 blanks before the "1" and
  // "README" (6) needs 14. ABCDEFGH.ZIP fills the 12 columns exactly. ABCDEFGHI.ZIP has 13
  // characters, is not cut, and moves its size one column to the right.
  const EntryCase cases[] = {
      {"an empty line with continuation lines is a heading, never missing", " ", {"A.ZIP"},
       "\r\n Source Code CDROM\r\n -----\r\nA.ZIP a\r\n",
       "\r\n Source Code CDROM\r\n -----\r\n"
       "A.ZIP" + std::string(15, ' ') + "1 29-Jul-90 a\r\n",
       "<t>\r\n Source Code CDROM\r\n -----\r\n"
       "<n>A.ZIP        <s>       1 <d>29-Jul-90 <e>a\r\n",
       "\r\n Source Code CDROM\r\n -----\r\nA.ZIP a\r\n"},
      {"a name-only line keeps its continuation lines", " ", {"README"},
       "README\r\n the read-me\r\n more\r\nGONE\r\n gone text\r\n",
       "README" + std::string(14, ' ') + "1 29-Jul-90 \r\n the read-me\r\n more\r\n"
       "GONE         MISSING \r\n gone text\r\n",
       "<n>README       <s>       1 <d>29-Jul-90 <e>\r\n the read-me\r\n more\r\n"
       "<m>GONE         <m>MISSING <e>\r\n gone text\r\n",
       "README\r\n the read-me\r\n more\r\n"},
      {"names longer than the name field stand whole", "", {"qelt-1.0.2-linux-x86_64.tar.gz",
       "ABCDEFGH.ZIP", "ABCDEFGHI.ZIP"},
       "qelt-1.0.2-linux-x86_64.tar.gz Release 1.0.2\r\n"
       "qelt-1.0.3-linux-x86_64.tar.gz Release 1.0.3\r\n"
       "ABCDEFGH.ZIP Twelve\r\nABCDEFGHI.ZIP Thirteen\r\nABCDEFGHIJ.ZIP Gone\r\n",
       "QELT-1.0.2-LINUX-X86_64.TAR.GZ        1 29-Jul-90 Release 1.0.2\r\n"
       "QELT-1.0.3-LINUX-X86_64.TAR.GZ MISSING Release 1.0.3\r\n"
       "ABCDEFGH.ZIP        1 29-Jul-90 Twelve\r\n"
       "ABCDEFGHI.ZIP        1 29-Jul-90 Thirteen\r\n"
       "ABCDEFGHIJ.ZIP MISSING Gone\r\n",
       "<n>QELT-1.0.2-LINUX-X86_64.TAR.GZ <s>       1 <d>29-Jul-90 <e>Release 1.0.2\r\n"
       "<m>QELT-1.0.3-LINUX-X86_64.TAR.GZ <m>MISSING <e>Release 1.0.3\r\n"
       "<n>ABCDEFGH.ZIP <s>       1 <d>29-Jul-90 <e>Twelve\r\n"
       "<n>ABCDEFGHI.ZIP <s>       1 <d>29-Jul-90 <e>Thirteen\r\n"
       "<m>ABCDEFGHIJ.ZIP <m>MISSING <e>Gone\r\n",
       "qelt-1.0.2-linux-x86_64.tar.gz Release 1.0.2\r\n"
       "ABCDEFGH.ZIP Twelve\r\nABCDEFGHI.ZIP Thirteen\r\n"},
      // A name that begins with a tab keeps it, and no host name holds one.
      {"a tab ends a name", "", {"52eint.exe"},
       "52eint.exe\tReadme file\r\ngone.exe \t Gone\r\n\tTAB.ZIP x\r\n",
       "52EINT.EXE          1 29-Jul-90 Readme file\r\n"
       "GONE.EXE     MISSING Gone\r\n"
       "\tTAB.ZIP     MISSING x\r\n",
       "<n>52EINT.EXE   <s>       1 <d>29-Jul-90 <e>Readme file\r\n"
       "<m>GONE.EXE     <m>MISSING <e>Gone\r\n"
       "<m>\tTAB.ZIP     <m>MISSING <e>x\r\n",
       "52eint.exe\tReadme file\r\n"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.title);
    TestBoard b;
    for (const std::string& name : c.files) b.Put(name, "x");
    b.Put("FILES.BBS", c.catalogue);
    b.config.settings.extDescPrefix = c.prefix;
    b.config.nofilePatterns.patterns.push_back("FILES.BBS");
    b.config.nofilePatterns.count = 1;
    // With the three switches together, a missing entry shows up as MISSING in the listing and is
    // gone from the catalogue after the same run. Each case has at least one present file; with
    // none, the offline guard would keep the missing entries and the written text would differ.
    testing::Listings got = b.Run("/K/M/W");
    EXPECT_EQ(got.ascii, c.ascii);
    EXPECT_EQ(got.ansi, c.ansi);
    EXPECT_EQ(b.Read("FILES.BBS"), c.written);
    // Entries that read as MISSING add nothing to the counter, so it equals the number of files
    // made for the case.
    EXPECT_EQ(b.counters.AreaFiles, static_cast<long>(c.files.size()));
  }
}

// Calls AreaPass directly with a Run put together by hand, in which no listing has been opened.
// Counting and the "/K" marks must not depend on there being a listing to write to.
TEST(EntryScan, NoListingOpenStillCountsAndMarks) {
  TestBoard b;
  b.Put("A.ZIP", "abc");
  b.Put("FILES.BBS", "a.zip x\r\nb.zip y\r\n; note\r\n");
  board::Config& config = b.config;
  // The area brings its own switches as its third member, in place of the string that b.Run takes
  // in the other tests.
  config.areaList.areas.push_back({"Quiet", b.AreaPath(), "/K/W"});
  config.areaList.areaCount = 1;
  // Declared before the run and kept to the end of the test, because the run is handed the object
  // behind this pointer.
  const std::unique_ptr<account::Account> account = account::LogAccount();
  area::Run run{config, Mode::Write, *account, listings::Listings(config.settings), {}};
  // The area pushed above is found at index 1, since areas are numbered from 1 and slot 0 is
  // already taken.
  AreaPass(run, 1, config.areaList.areas[1]);
  EXPECT_EQ(run.counters.AreaFiles, 1);
  // The three bytes of "abc" in A.ZIP. The entry b.zip has no file and adds nothing.
  EXPECT_EQ(run.counters.AreaBytes, 3);
  EXPECT_EQ(b.Read("FILES.BBS"), "a.zip x\r\n; note\r\n");
}

// A file whose name holds a backslash or a colon is no file the area may
// list: "/U" never adds it, and an entry naming it reads as missing.
TEST(EntryScan, NamesWithBackslashOrColonAreNeverListed) {
  TestBoard b;
  b.Put("co:lon.zip", "x");
  // The escaped pair is one backslash in the host name. Such a name is legal on the host, but in a
  // DOS path it would read as a separator, as the colon would read as the end of a drive.
  b.Put("back\\slash.zip", "x");
  b.Put("ok.zip", "x");
  b.Put("FILES.BBS", "CO:LON.ZIP colon\r\n");
  b.config.nofilePatterns.patterns.push_back("FILES.BBS");
  b.config.nofilePatterns.count = 1;
  const testing::Listings got = b.Run("/U/M");
  // Of the three host files only ok.zip is added, in capitals. The entry CO:LON.ZIP stays because
  // "/K" is not given, though it is listed as MISSING while co:lon.zip exists.
  EXPECT_EQ(b.Read("FILES.BBS"), "CO:LON.ZIP colon\r\nOK.ZIP new\r\n");
  EXPECT_EQ(got.ascii, "CO:LON.ZIP   MISSING colon\r\nOK.ZIP              1 29-Jul-90 new\r\n");
}

// Catalogue bytes and the entries they must be read as. Lines that were joined into one entry are
// separated by CR LF, whatever line end the file had.
struct ReadCase {
  const char* title;
  std::string bytes;
  std::string prefix;
  std::vector<std::string> entries;
};

TEST(Reading, JoinsContinuationLines) {
  // In "+ lost?", "+ no", "a", the first line finds no entry to join and becomes one itself, the
  // second then joins it, and "a" starts the next, which gives two entries. The Ctrl-Z literal is
  // split in two because the "d" behind \x1a would otherwise be taken as another hex digit, and
  // the s suffix keeps the NUL from ending the string.
  const ReadCase cases[] = {
      {"no prefix: every line an entry", "a x\r\n+ y\r\n", "", {"a x", "+ y"}},
      {"continuations joined with CR LF",
       "a x\r\n+ y\r\n+ z\r\nb\r\n",
       "+",
       {"a x\r\n+ y\r\n+ z", "b"}},
      {"a continuation after a non-file line joins it",
       "; note\r\n+ y\r\n",
       "+",
       {"; note\r\n+ y"}},
      {"a continuation before the first entry is an entry of its own",
       "+ lost?\r\n+ no\r\na\r\n",
       "+",
       {"+ lost?\r\n+ no", "a"}},
      {"LF, lone CR and CR LF all end lines", "a\nb\rc\r\nd", "", {"a", "b", "c", "d"}},
      {"Ctrl-Z ends the text, NUL is dropped",
       "a\0b\r\nc\x1a"
       "d\r\n"s,
       "",
       {"ab", "c"}},
      {"an empty file holds no entry", "", "+", {}},
      {"empty lines are entries", "\r\n\r\n", "+", {"", ""}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.title);
    TestBoard b;
    b.Put("files.bbs", c.bytes);
    b.config.settings.extDescPrefix = c.prefix;
    WorkingTables t;
    // Calls the reader alone, without a pass, so neither sorting nor marking can touch the
    // entries. Only the path of the area is filled in.
    ReadCatalogue(b.config.settings, board::Area{"", b.AreaPath(), ""}, t);
    const std::vector<Text>& got = t.EntryList;
    // Entries count from 1: ReadCatalogue first cuts the table to its unused slot 0, which has to
    // be skipped before comparing.
    EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), c.entries);
  }
}

TEST(Reading, AnEntryLongerThanATextIsFatalBeforeAnyChange) {
  TestBoard b;
  std::string catalogue = "a.zip x\r\n";
  // Each round adds a continuation line of 100 characters, and joining puts CR LF in front of it.
  // The single entry would grow to 7 + 400 * 102 = 40807 characters, more than a Text takes.
  for (int i = 0; i < 400; ++i) catalogue += "+" + std::string(99, 'c') + "\r\n";
  b.Put("FILES.BBS", catalogue);
  b.config.settings.extDescPrefix = "+";
  try {
    b.Run("/W");
    // The error is raised while the catalogue is being read, which comes before "/W" opens
    // anything for output. If Run returns normally, FAIL ends the test here.
    FAIL() << "no fatal error";
  } catch (const textio::FatalError& e) {
    EXPECT_EQ(e.number, textio::err::kIllegalFunctionCall);
  }
  // The throw skips the CloseChannel at the end of ReadCatalogue, so the channel is closed here.
  textio::CloseAll();
  EXPECT_EQ(b.Read("FILES.BBS"), catalogue);
}

// A catalogue before and after a run with the given switches, where A.ZIP is present and X.BAK is
// present but excluded.
struct WriteCase {
  const char* title;
  std::string switches;
  std::string catalogue;
  std::string written;
  // False when the catalogue already held the text: it is left alone.
  bool replaced = true;
};

// Many lines, so that the comparison with the catalogue runs over several
// channel buffers.
std::string ManyLines(const std::string& last) {
  // Makes 3290 bytes of text that "/W" would write back unchanged. The caller's piece comes last,
  // so any difference is met only after all the equal text has been compared.
  std::string text;
  for (int i = 0; i < 200; ++i) text += "a.zip entry " + std::to_string(i) + "\r\n";
  return text + last;
}

TEST(WriteBack, RewritesTheKeptEntries) {
  // Sorting goes by bytes over the whole entry: an empty line comes first, then lines that begin
  // with a blank, then capitals, then small letters, so "ZOO.ZIP Up" stands above "arc.zip Arc". A
  // tail made up only of Ctrl-Z, NUL, line ends, tabs and blanks is dropped, while one with other
  // text is written back byte for byte and takes no part in the sort or in "/K".
  const WriteCase cases[] = {
      {"unsorted catalogue comes back as it was, CR LF, padding gone", "/W",
       "zoo.zip Zoo\n; note\n\nA.ZIP   two  blanks  \r\nlast\x1a\x1a\r\n\0 \t"s,
       "zoo.zip Zoo\r\n; note\r\n\r\nA.ZIP   two  blanks  \r\nlast\r\n"},
      {"text behind a Ctrl-Z comes back behind the entries, byte for byte", "/W",
       "a.zip A\r\nlast\x1a junk",
       "a.zip A\r\nlast\r\n\x1a junk"},
      {"the tail stays last when the entries are sorted and dropped", "/S/K/W",
       "gone.zip G\r\na.zip A\r\n\x1a" "b.zip joined\r\n+ more\n\x1a\x1a",
       "a.zip A\r\n\x1a" "b.zip joined\r\n+ more\n\x1a\x1a"},
      {"a catalogue that is all tail", "/S/K/W", "\x1a" "b.zip x\r\n", "\x1a" "b.zip x\r\n",
       false},
      {"entries with a kept tail, as /W writes them, are left alone", "/W",
       "a.zip A\r\n\x1a" "b.zip x\r\n", "a.zip A\r\n\x1a" "b.zip x\r\n", false},
      {"sorted by whole entries, continuations stay below their entry", "/S/W",
       "zoo.zip Zoo\r\n+ more zoo\r\narc.zip Arc\r\nZOO.ZIP Up\r\n\r\n  heading\r\n",
       "\r\n  heading\r\nZOO.ZIP Up\r\narc.zip Arc\r\nzoo.zip Zoo\r\n+ more zoo\r\n"},
      {"/K drops missing entries with their continuation lines", "/K/W",
       "a.zip here\r\n+ a more\r\ngone.zip away\r\n+ gone more\r\n; kept\r\n",
       "a.zip here\r\n+ a more\r\n; kept\r\n"},
      {"without /K missing entries stay; excluded ones go", "/W",
       "gone.zip away\r\nx.bak backup\r\n+ bak more\r\n", "gone.zip away\r\n"},
      {"a continuation before the first entry is never dropped", "/S/K/W",
       "+ orphan\r\ngone.zip away\r\n", "+ orphan\r\n"},
      {"all entries dropped gives an empty file", "/K/W", "gone.zip x\r\nx.bak y\r\n", ""},
      {"an empty catalogue stays empty", "/S/K/W", "", "", false},
      {"a catalogue as /W writes it is left alone", "/S/K/W",
       "\r\n; kept\r\na.zip here\r\n+ a more\r\n", "\r\n; kept\r\na.zip here\r\n+ a more\r\n",
       false},
      {"so is a long one", "/W", ManyLines(""), ManyLines(""), false},
      {"a change in its last line replaces it whole", "/W", ManyLines("gone.zip\r\nx.bak y\r\n"),
       ManyLines("gone.zip\r\n")},
      {"so does a lone LF that becomes CR LF", "/W", ManyLines("gone.zip\n"),
       ManyLines("gone.zip\r\n")},
      {"and a padding Ctrl-Z that goes", "/W", ManyLines("\x1a"), ManyLines("")},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.title);
    TestBoard b;
    b.Put("A.ZIP", "a");
    // The file exists, so an entry for it disappears because of the "*.BAK" pattern and not
    // because it is missing. That is why it also goes without "/K".
    b.Put("X.BAK", "b");
    b.Put("files.bbs", c.catalogue);
    // An unusual mode, so that a replacement file created with default permissions would be
    // noticed at the end of the loop.
    chmod((b.AreaDir() / "files.bbs").c_str(), 0640);
    struct stat before;
    ASSERT_EQ(stat((b.AreaDir() / "files.bbs").c_str(), &before), 0);
    board::Config& st = b.config;
    st.settings.extDescPrefix = "+";
    // The write-back's own rules; the guard that keeps an area whose files
    // are all missing is off.
    st.settings.guards = false;
    st.nofilePatterns.patterns.push_back("*.BAK");
    st.nofilePatterns.count = 1;
    b.Run(c.switches);
    EXPECT_EQ(b.Read("files.bbs"), c.written);
    // Replaced: a new file took the name. Left alone: the same file, with its
    // time stamp of 1990.
    struct stat after;
    ASSERT_EQ(stat((b.AreaDir() / "files.bbs").c_str(), &after), 0);
    // The temporary file is made while the old catalogue still exists, so the two cannot share an
    // inode number. An equal number therefore means that the file was not replaced.
    EXPECT_EQ(after.st_ino != before.st_ino, c.replaced);
    EXPECT_EQ(after.st_mtime != before.st_mtime, c.replaced);
    // The catalogue keeps its name as stored and its permissions; no
    // temporary file is left.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(b.AreaDir())) {
      names.push_back(e.path().filename().string());
    }
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // Comparing the complete list catches a leftover temporary file under any name, and
    // "files.bbs" in small letters shows that the stored spelling survived.
    EXPECT_EQ(names, (std::vector<std::string>{"A.ZIP", "X.BAK", "files.bbs"}));
    EXPECT_EQ(std::filesystem::status(b.AreaDir() / "files.bbs").permissions(),
              std::filesystem::perms(0640));
  }
}

// The offline guard's thresholds. Each case is a catalogue of four file
// entries (A to D) and a heading, the files that are present, the DROPLIMIT
// and GUARDS settings, and the entries "/K/W" then drops.
TEST(Guards, WhenTheOfflineGuardKeepsMissingEntries) {
  // The limit is a percentage of the file entries, and the guard holds when the missing share is
  // above it. With only A present, 3 of 4 are missing, and 75 is more than 50, so nothing goes.
  // With A and B present the share is exactly 50 and C and D go. A limit of 100 cannot be
  // exceeded, so even a catalogue with every file missing is emptied. With kNoDropLimit the guard
  // holds only when all are missing.
  const struct {
    const char* what;
    std::string present;  // the letters of the present files
    long dropLimit;
    bool guards;
    std::string dropped;  // the letters of the dropped entries
  } cases[] = {
      {"all missing: nothing dropped", "", board::Settings::kNoDropLimit, true, ""},
      {"one present: the rest go", "A", board::Settings::kNoDropLimit, true, "BCD"},
      {"more than the limit missing: nothing dropped", "A", 50, true, ""},
      {"exactly the limit missing: they go", "AB", 50, true, "CD"},
      {"a limit of 0 holds any missing file", "ABC", 0, true, ""},
      {"a limit of 100 holds none", "", 100, true, "ABCD"},
      {"guards off: all go", "", board::Settings::kNoDropLimit, false, "ABCD"},
      {"guards off: the limit is off too", "A", 50, false, "BCD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard b;
    b.Put("files.bbs", " heading\r\nA.ZIP a\r\nB.ZIP b\r\nC.ZIP c\r\nD.ZIP d\r\nOLD.BAK x\r\n");
    // Present but excluded. If it counted as a present file, the first case would no longer have
    // all files missing and A to D would be dropped.
    b.Put("OLD.BAK", "");
    for (char f : c.present) b.Put(std::string(1, f) + ".ZIP", "");
    b.config.settings.dropLimit = c.dropLimit;
    b.config.settings.guards = c.guards;
    b.config.nofilePatterns.patterns.push_back("*.BAK");
    b.config.nofilePatterns.count = 1;
    b.Run("/K/W");
    std::string want = " heading\r\n";
    for (char f : std::string("ABCD")) {
      if (c.dropped.find(f) == std::string::npos) {
        // Builds the line as the catalogue holds it: 'B' gives "B.ZIP b", with the small letter as
        // its description.
        want += std::string(1, f) + ".ZIP " + static_cast<char>(f - 'A' + 'a') + "\r\n";
      }
    }
    // An excluded entry is no file the guard counts, and goes whatever it says.
    EXPECT_EQ(b.Read("files.bbs"), want);
  }
}

// The sort guard holds "/S" only without a continuation prefix, and only on
// a catalogue with indented continuation lines; the rest of the pass runs.
TEST(Guards, TheSortGuardLeavesIndentedCatalogues) {
  // Without a prefix each of these four lines is an entry of its own, so a plain sort would move
  // both indented lines to the top and part them from their files.
  const std::string indented = "zoo.zip Zoo\r\n   more on zoo\r\narc.zip Arc\r\n   more on arc\r\n";
  // A blank prefix joins the indented lines to their entries, so sorting is harmless and the guard
  // stays out. In the last case the indented line has no file line above it, so it is a heading
  // and does not hold the sort.
  const struct {
    const char* what;
    std::string catalogue;
    std::string prefix;
    bool guards;
    std::string written;
  } cases[] = {
      {"indented, no prefix: left in its order", indented, "", true, indented},
      {"indented, a blank prefix: sorted with the lines", indented, " ", true,
       "arc.zip Arc\r\n   more on arc\r\nzoo.zip Zoo\r\n   more on zoo\r\n"},
      {"indented, guards off: sorted line by line", indented, "", false,
       "   more on arc\r\n   more on zoo\r\narc.zip Arc\r\nzoo.zip Zoo\r\n"},
      {"a heading at the top only: sorted", " Title\r\nzoo.zip Zoo\r\narc.zip Arc\r\n", "", true,
       " Title\r\narc.zip Arc\r\nzoo.zip Zoo\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard b;
    b.Put("files.bbs", c.catalogue);
    // ARC.ZIP is not made, but without "/K" its entry stays in the catalogue all the same.
    b.Put("ZOO.ZIP", "");
    b.config.settings.extDescPrefix = c.prefix;
    b.config.settings.guards = c.guards;
    const testing::Listings got = b.Run("/S/W");
    EXPECT_EQ(b.Read("files.bbs"), c.written);
    EXPECT_NE(got.ascii.find("ZOO.ZIP"), std::string::npos) << "listed all the same";
  }
}

TEST(WriteBack, FiftyThousandEntriesAreSortedAndWrittenWhole) {
  TestBoard b;
  std::vector<std::string> lines;
  std::string catalogue;
  for (int i = 0; i < 50000; ++i) {
    // 7919 shares no factor with 50000, so the remainders run through 0 to 49999 once each in
    // scattered order: i = 1 gives F7919 and i = 7 gives F5433. The largest product, 395942081,
    // still fits an int.
    lines.push_back("F" + std::to_string((i * 7919) % 50000) + ".ZIP d");
    catalogue += lines.back() + "\r\n";
  }
  b.Put("FILES.BBS", catalogue);
  // The area holds none of the listed files, but without "/K" a missing entry is kept, so all the
  // lines must come back.
  b.Run("/S/W");
  // The order is by bytes and not by number: F1.ZIP comes before F10.ZIP because "." is below "0",
  // and F10.ZIP before F2.ZIP.
  std::sort(lines.begin(), lines.end());
  std::string sorted;
  for (const std::string& l : lines) sorted += l + "\r\n";
  EXPECT_EQ(b.Read("FILES.BBS"), sorted);
}

// A catalogue before and after "/U". The second run of a case must leave the updated text as it
// is.
struct UpdateCase {
  const char* title;
  std::string catalogue;
  std::string updated;
};

TEST(Update, AppendsNewFilesInByteOrder) {
  // Files of the area: B.ZIP, a.zip (seen as A.ZIP), C.BAK (excluded),
  // Z.TXT, and the catalogue itself, which is the run's file and never added.
  const UpdateCase cases[] = {
      {"named in any case, excluded, and the catalogue itself", "b.zip Named\r\n; a.zip no\r\n",
       "b.zip Named\r\n; a.zip no\r\nA.ZIP new\r\nZ.TXT new\r\n"},
      {"a last line without its line end gets one first", "b.zip Named\r\nfiles.bbs self",
       "b.zip Named\r\nfiles.bbs self\r\nA.ZIP new\r\nZ.TXT new\r\n"},
      {"lone LF at the end is a line end", "b.zip\nfiles.bbs\n",
       "b.zip\nfiles.bbs\nA.ZIP new\r\nZ.TXT new\r\n"},
      {"a trailing Ctrl-Z is written over", "b.zip x\r\nfiles.bbs\r\n\x1a",
       "b.zip x\r\nfiles.bbs\r\nA.ZIP new\r\nZ.TXT new\r\n"},
      {"a padding tail is written over", "b.zip x\r\nfiles.bbs\r\n\x1a\x1a\r\n\0\t "s,
       "b.zip x\r\nfiles.bbs\r\nA.ZIP new\r\nZ.TXT new\r\n"},
      // Text behind a Ctrl-Z names nothing; the new lines go in front of the
      // Ctrl-Z, and the tail follows them, near the end or far from it.
      {"text behind a Ctrl-Z near the end", "b.zip x\r\n\x1a" "files.bbs\r\n",
       "b.zip x\r\nA.ZIP new\r\nZ.TXT new\r\n\x1a" "files.bbs\r\n"},
      {"text behind a Ctrl-Z far from the end",
       "b.zip x\r\nfiles.bbs\x1a" + std::string(200, 'c') + "\r\n",
       "b.zip x\r\nfiles.bbs\r\nA.ZIP new\r\nZ.TXT new\r\n\x1a" + std::string(200, 'c') + "\r\n"},
      {"wildcards and continuation lines name nothing", "*.* all\r\n+ b.zip\r\nz.txt\r\n",
       "*.* all\r\n+ b.zip\r\nz.txt\r\nA.ZIP new\r\nB.ZIP new\r\n"},
      {"an empty catalogue", "", "A.ZIP new\r\nB.ZIP new\r\nZ.TXT new\r\n"},
      {"a NUL behind the last line end makes a line", "b.zip x\r\n"s + '\0',
       "b.zip x\r\n"s + '\0' + "\r\nA.ZIP new\r\nZ.TXT new\r\n"},
      {"lone CRs end lines", "b.zip x\rfiles.bbs\r", "b.zip x\rfiles.bbs\rA.ZIP new\r\nZ.TXT new\r\n"},
      {"a continuation line last, without its line end", "b.zip x\r\n+ more",
       "b.zip x\r\n+ more\r\nA.ZIP new\r\nZ.TXT new\r\n"},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.title);
    TestBoard b;
    for (const char* name : {"B.ZIP", "a.zip", "C.BAK", "Z.TXT"}) b.Put(name, "x");
    b.Put("FILES.BBS", c.catalogue);
    board::Config& st = b.config;
    st.settings.extDescPrefix = "+";
    st.nofilePatterns.patterns.push_back("*.BAK");
    st.nofilePatterns.count = 1;
    // Without "/W" the old lines are not rewritten, so a lone LF or CR in them stays. Only the
    // added lines, and a line end supplied for an unfinished last line, are CR LF.
    testing::Listings first = b.Run("/U");
    EXPECT_EQ(b.Read("FILES.BBS"), c.updated);
    // The new lines are read back in the same run.
    EXPECT_NE(first.ascii.find("Z.TXT        "), std::string::npos);
    // A second run finds nothing new, and lists what it reads from the
    // catalogue: the entries the first run listed without reading it again.
    testing::Listings second = b.Run("/U");
    EXPECT_EQ(b.Read("FILES.BBS"), c.updated);
    // Both listings must agree completely, so the entries added in memory by the first run have to
    // match what is later read from the file.
    EXPECT_EQ(second.ascii, first.ascii);
    EXPECT_EQ(second.ansi, first.ansi);
  }
}

TEST(Update, LeavesOutNamesTheCatalogueCannotHold) {
  // Host names may begin with a non-file marker; a name may begin with the
  // continuation prefix. Their lines would be read back as headings or as
  // continuations of the entry above, and appended again by every run.
  TestBoard b;
  // The first three are refused for their first character and "-dash.txt" for the prefix set
  // below. "+" is not the prefix here, so "+plus.txt" is left out as a heading marker.
  for (const char* name : {"+plus.txt", "[x].txt", "=eq.txt", "-dash.txt", "OK.ZIP"}) {
    b.Put(name, "x");
  }
  b.Put("FILES.BBS", "a.zip last\r\n");
  board::Config& st = b.config;
  // With this prefix a line "-DASH.TXT new" would be read back as part of the entry "a.zip last".
  st.settings.extDescPrefix = "-";
  st.nofilePatterns.patterns.push_back("FILES.BBS");
  st.nofilePatterns.count = 1;
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    testing::Listings listings = b.Run("/U");
    EXPECT_EQ(b.Read("FILES.BBS"), "a.zip last\r\nOK.ZIP new\r\n");
    EXPECT_EQ(listings.ascii.find("-DASH"), std::string::npos);
  }
}

// A DESCRIPT.ION that cannot be read stops "/U" before the catalogue
// changes, and the error names it.
TEST(Update, AnUnreadableDescriptIonIsFatalAndNamed) {
  TestBoard b;
  b.Put("FILES.BBS", "OLD.ZIP old\r\n");
  b.Put("NEW.ZIP", "x");
  // A directory of that name exists but cannot be read as a file, which brings about the failure
  // without relying on permissions.
  std::filesystem::create_directory(b.AreaDir() / "DESCRIPT.ION");
  b.config.settings.descriptionFile = board::DescriptionFile::Read;
  try {
    b.Run("/U");
    FAIL() << "no fatal error";
  } catch (const textio::FatalError& e) {
    // The subject is the full path in the form that AreaPath gives, with the file name directly
    // behind it.
    EXPECT_EQ(e.subject, b.AreaPath() + "DESCRIPT.ION");
  }
  textio::CloseAll();
  // NEW.ZIP was waiting to be added, so an unchanged catalogue shows that the error came before
  // the append.
  EXPECT_EQ(b.Read("FILES.BBS"), "OLD.ZIP old\r\n");
}

TEST(AreaPass, MissingCatalogueIsFatal) {
  // "/U" writes to the catalogue, so it is tried as well: it must fail like a plain run and not
  // start a new catalogue.
  for (const char* switches : {"", "/U"}) {
    SCOPED_TRACE(switches);
    TestBoard b;
    // Gives "/U" a file it could add, so that the absence of FILES.BBS afterwards means something.
    b.Put("A.ZIP", "x");
    try {
      b.Run(switches);
      FAIL() << "no fatal error";
    } catch (const textio::FatalError& e) {
      EXPECT_EQ(e.number, textio::err::kFileNotFound);
    }
    textio::CloseAll();
    EXPECT_FALSE(std::filesystem::exists(b.AreaDir() / "FILES.BBS"));
  }
}

}  // namespace
}  // namespace area
