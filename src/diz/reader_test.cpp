/*
 * Checks that a FILE_ID.DIZ or DESC.SDI is found in archives of several formats, and that the
 * search ends with the expected Finding when the input is damaged, encrypted, too large or absent.
 * The archives are built in memory and given to ReadDescription as bytes; several tests also write
 * them to a Folder and read them with ReadFileDescription, and expect the same result both ways.
 * FormatCases is the table behind the first test; the later ones cover the search limits,
 * interrupts and the wording of Why. A caught interrupt outlasts a single read, so the test that
 * raises one has to clear it before it ends.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diz/diz.h"
#include "diz/test_archives.h"
#include "host/host.h"
#include "support/scratch.h"

namespace diz {
namespace {

namespace fs = std::filesystem;
using testing::BreakLastZipEntry;
using testing::MakeArchive;
using testing::MakeLzh;
using testing::Member;
using testing::TarClaiming;

// Findings are compared as names so that a failed check prints words, not enum numbers. The switch
// has no default, which lets a compiler warn when a Finding is added without a name here.
const char* NameOf(Finding f) {
  switch (f) {
    case Finding::Description: return "Description";
    case Finding::NoDescription: return "NoDescription";
    case Finding::NotAnArchive: return "NotAnArchive";
    case Finding::Damaged: return "Damaged";
    case Finding::Encrypted: return "Encrypted";
    case Finding::Unreadable: return "Unreadable";
    case Finding::Stopped: return "Stopped";
    case Finding::Interrupted: return "Interrupted";
  }
  return "?";
}

// Bytes that do not compress, so that a cut or a flipped byte lands in them.
std::string Noise(std::size_t size) {
  std::string out(size, '\0');
  // The start value is fixed, so each run builds the same archives. It must not be zero: shifts
  // and XORs of zero give zero, and the output would be all zero bytes, which compress very well.
  std::uint32_t x = 2463534242u;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

// A directory of archive files, for the reads that go through the host.
class Folder {
 public:
  // Returns the directory with a slash at its end, not the path of the new file, because
  // ReadFileDescription takes the directory and the name as two arguments.
  std::string Put(const std::string& name, const std::string& bytes) const {
    dir_.Put(name, bytes);
    return dir_.Dir() + "/";
  }

 private:
  support::ScratchDir dir_{"diz"};
};

// Texts are compared byte for byte, so the CR LF line ends must come through the reader unchanged.
const std::string kDiz = "Great game\r\nby Someone\r\n";
const std::string kLong(2000, 'd');  // a deflated stream long enough to break

// Differs from kDiz so that a wrong choice between two entries shows in the text.
const std::string kSdi = "Second choice\r\n";

// One archive and what the reader must say of it. For findings other than Description the expected
// text is empty.
struct FormatCase {
  const char* what;
  std::string archive;
  Finding finding;
  std::string text;   // for Description
  std::string entry;  // for Description
};

// Members named F00000.TXT, F00001.TXT, ..., of a few bytes each.
std::vector<Member> Numbered(int count) {
  std::vector<Member> members;
  for (int i = 0; i < count; ++i) {
    // Sixteen bytes hold the longest name a count can give: F, ten digits, .TXT and the final NUL.
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.TXT", i);
    // In an lzh from MakeLzh such a member takes 35 bytes: 34 of header and 1 of data. 1,900 of
    // them take 66,500 bytes, which is past 65,536.
    members.push_back({name, "x"});
  }
  return members;
}

// Inserts before index `at`, so the new member is entry number at + 1; an `at` equal to the size
// appends. A larger one is undefined behaviour.
std::vector<Member> With(std::vector<Member> members, std::size_t at, Member inserted) {
  members.insert(members.begin() + static_cast<std::ptrdiff_t>(at), std::move(inserted));
  return members;
}

std::vector<FormatCase> FormatCases() {
  // The lower-case name shows that the match ignores case, while the reported entry keeps the
  // archive's own spelling.
  const std::vector<Member> plain = {{"README.TXT", "read me"}, {"file_id.diz", kDiz}};
  std::vector<FormatCase> cases;
  for (const char* format : {"zip", "7zip", "ustar", "tar.gz"}) {
    cases.push_back({format, MakeArchive(format, plain), Finding::Description, kDiz, "file_id.diz"});
  }
  cases.push_back({"lzh", MakeLzh(plain), Finding::Description, kDiz, "file_id.diz"});
  // Lzh headers that cross the reader's first block of 64 KiB: packed ones
  // after many small members, and one behind a member that ends just short of
  // it.
  cases.push_back({"lzh of 3,000 members, the description past the first 64 KiB",
                   MakeLzh(With(Numbered(3000), 1900, {"FILE_ID.DIZ", kDiz})), Finding::Description,
                   kDiz, "FILE_ID.DIZ"});
  // The first member takes 31 bytes of header and 65,490 of data, so the second header starts at
  // 65,521. Its 35 bytes are split: 15 before the 64 KiB mark and 20 after it.
  cases.push_back({"lzh whose second header crosses 64 KiB",
                   MakeLzh({{"BIG.DAT", std::string(65490, 'q')}, {"FILE_ID.DIZ", kDiz}}),
                   Finding::Description, kDiz, "FILE_ID.DIZ"});
  // Its first bytes in the first block, the rest (40 KiB of extended
  // headers) behind it.
  const std::size_t level2 = testing::LzhLevel2Member({"BIG.DAT", ""}).size();
  // Taking level2 off the data size makes the first member end at 65,526 whatever its header's
  // length. Ten bytes of the next header are then in the first block: its size, the method and
  // three bytes of the stored size. The '\0' ends the archive.
  cases.push_back({"lzh whose level 2 header of 40 KiB crosses 64 KiB",
                   testing::LzhLevel2Member({"BIG.DAT", std::string(65536 - 10 - level2, 'q')}) +
                       testing::LzhLevel2Member({"FILE_ID.DIZ", kDiz}, 40000) + '\0',
                   Finding::Description, kDiz, "FILE_ID.DIZ"});
  // libarchive's own skip of a 7z entry of a multiple of 64 KiB loses the
  // next entry.
  cases.push_back({"7z after an entry of 64 KiB",
                   MakeArchive("7zip", {{"DATA.BIN", Noise(65536)}, {"FILE_ID.DIZ", kDiz}}),
                   Finding::Description, kDiz, "FILE_ID.DIZ"});
  cases.push_back({"DESC.SDI alone", MakeArchive("zip", {{"a.exe", "MZ"}, {"Desc.Sdi", kSdi}}),
                   Finding::Description, kSdi, "Desc.Sdi"});
  // A DESC.SDI cannot end the search, since a FILE_ID.DIZ may still follow.
  cases.push_back({"FILE_ID.DIZ wins over a DESC.SDI before it",
                   MakeArchive("zip", {{"DESC.SDI", kSdi}, {"FILE_ID.DIZ", kDiz}}),
                   Finding::Description, kDiz, "FILE_ID.DIZ"});
  cases.push_back({"the first FILE_ID.DIZ wins",
                   MakeArchive("ustar", {{"FILE_ID.DIZ", kDiz}, {"FILE_ID.DIZ", kSdi}}),
                   Finding::Description, kDiz, "FILE_ID.DIZ"});
  cases.push_back({"./ is the top level", MakeArchive("ustar", {{"./FILE_ID.DIZ", kDiz}}),
                   Finding::Description, kDiz, "./FILE_ID.DIZ"});
  // An empty text is still a Description; only the finding tells it apart from an archive that has
  // none.
  cases.push_back({"an empty description entry", MakeArchive("zip", {{"FILE_ID.DIZ", ""}}),
                   Finding::Description, "", "FILE_ID.DIZ"});
  cases.push_back({"in a subfolder only",
                   MakeArchive("zip", {{"GAME", "", Member::Folder}, {"GAME/FILE_ID.DIZ", kDiz}}),
                   Finding::NoDescription, "", ""});
  cases.push_back({"a folder named FILE_ID.DIZ",
                   MakeArchive("ustar", {{"FILE_ID.DIZ", "", Member::Folder}}),
                   Finding::NoDescription, "", ""});
  // The member's data is the link's target. A matching name is not enough, and neither the
  // target's name nor the file it points to may become the text.
  cases.push_back({"a symbolic link named FILE_ID.DIZ",
                   MakeArchive("ustar", {{"FILE_ID.DIZ", "/etc/passwd", Member::Symlink}}),
                   Finding::NoDescription, "", ""});
  cases.push_back({"a zip symbolic link named FILE_ID.DIZ",
                   MakeArchive("zip", {{"FILE_ID.DIZ", "/etc/passwd", Member::Symlink}}),
                   Finding::NoDescription, "", ""});
  cases.push_back({"no description", MakeArchive("7zip", {{"GAME.EXE", "MZ"}}),
                   Finding::NoDescription, "", ""});
  // On disk each case is stored as upload.zip, so the finding has to come from the contents and
  // not from the extension.
  cases.push_back({"plain text named .zip", "This is not an archive at all.\r\n",
                   Finding::NotAnArchive, "", ""});
  cases.push_back({"an empty file", "", Finding::NotAnArchive, "", ""});
  // The first 10 bytes are the fixed gzip header. Noise follows in place of the packed tar, so the
  // file starts like gzip but holds no archive, which is not the same as a damaged one.
  cases.push_back({"a gzipped text", MakeArchive("tar.gz", {}).substr(0, 10) + Noise(100),
                   Finding::NotAnArchive, "", ""});
  // The passphrase goes to the writer only; the reader is given none.
  cases.push_back({"an encrypted zip",
                   MakeArchive("zip", {{"FILE_ID.DIZ", kDiz}}, "zip:encryption=zipcrypt", "secret"),
                   Finding::Encrypted, "", "FILE_ID.DIZ"});

  // The first 0xFF written over the stream reads as a deflate block of the reserved type 3, so
  // unpacking fails at once. kLong is there to give a stream that has room for the eight bytes.
  cases.push_back({"a damaged zip", BreakLastZipEntry(MakeArchive("zip", {{"FILE_ID.DIZ", kLong}})),
                   Finding::Damaged, "", ""});
  cases.push_back({"a DESC.SDI stands when the FILE_ID.DIZ after it is damaged",
                   BreakLastZipEntry(MakeArchive("zip", {{"DESC.SDI", kSdi}, {"FILE_ID.DIZ", kLong}})),
                   Finding::Description, kSdi, "DESC.SDI"});
  // A compressed tar cut in the middle of the member before the description.
  const std::string whole =
      MakeArchive("tar.gz", {{"DATA.BIN", Noise(200000)}, {"FILE_ID.DIZ", kDiz}});
  // Noise hardly shrinks, so half of the file is about 100,000 bytes and ends inside DATA.BIN. The
  // answer must be Damaged, not NoDescription: what follows the cut is unknown.
  cases.push_back({"a cut tar.gz", whole.substr(0, whole.size() / 2), Finding::Damaged, "", ""});
  return cases;
}

TEST(ReadDescription, FindsTheTopLevelDescriptionInEveryFormat) {
  Folder folder;
  for (const FormatCase& c : FormatCases()) {
    const ArchiveDescription in_memory = ReadDescription(c.archive);
    EXPECT_STREQ(NameOf(in_memory.finding), NameOf(c.finding)) << c.what << ": " << Why(in_memory);
    EXPECT_EQ(in_memory.text, c.text) << c.what;
    if (c.finding == Finding::Description) {
      EXPECT_EQ(in_memory.entry, c.entry) << c.what;
    }

    // The same file read through the host: libarchive seeks in it as well.
    const ArchiveDescription on_disk =
        ReadFileDescription(folder.Put("upload.zip", c.archive), "UPLOAD.ZIP");
    EXPECT_STREQ(NameOf(on_disk.finding), NameOf(c.finding)) << c.what << " on disk: " << Why(on_disk);
    EXPECT_EQ(on_disk.text, c.text) << c.what << " on disk";
  }
}

TEST(ReadDescription, AnEntryClaimingGigabytesIsReadToTheCapOnly) {
  // About 100 KB are really there, against a claim of 4 GiB. The expected text is the first
  // kReadCap bytes of them, so the claimed size must not decide how much is read.
  const std::string data = "Huge claim\r\n" + std::string(100000, 'z');
  const std::string tar = TarClaiming("FILE_ID.DIZ", std::uint64_t{4} << 30, data);
  const ArchiveDescription found = ReadDescription(tar);
  ASSERT_EQ(found.finding, Finding::Description) << Why(found);
  EXPECT_EQ(found.text, data.substr(0, kReadCap));

  Folder folder;
  const ArchiveDescription on_disk = ReadFileDescription(folder.Put("huge.tar", tar), "HUGE.TAR");
  ASSERT_EQ(on_disk.finding, Finding::Description) << Why(on_disk);
  EXPECT_EQ(on_disk.text, data.substr(0, kReadCap));

  // Claimed by a member before the description, the size cannot be skipped.
  const std::string before = TarClaiming("BIG.DAT", std::uint64_t{4} << 30, std::string(4096, 'q'));
  // Only a false Description is ruled out; which of the other findings comes back is left open.
  EXPECT_NE(ReadDescription(before).finding, Finding::Description);
}

TEST(ReadDescription, TheSearchPastDecompressedEntriesIsBounded) {
  // Two MiB of contents before the description, searched with a cap of one.
  const std::vector<Member> late = {{"DATA.BIN", std::string(2 << 20, 'z')}, {"FILE_ID.DIZ", kDiz}};
  for (const char* format : {"tar.gz", "7zip"}) {
    SCOPED_TRACE(format);
    const std::string archive = MakeArchive(format, late);
    EXPECT_EQ(ReadDescription(archive).text, kDiz) << Why(ReadDescription(archive));
    // The 2 MiB of one repeated letter pack to far less than 1 MiB, so the stop shows that the cap
    // counts unpacked contents and not the archive's own bytes.
    const ArchiveDescription stopped = ReadDescription(archive, 1 << 20);
    EXPECT_EQ(stopped.finding, Finding::Stopped);
    EXPECT_EQ(Why(stopped), "search stopped at its limit of 1 MiB of contents");
  }
  // A plain tar or a zip is searched by seeking, whatever the cap.
  for (const char* format : {"ustar", "zip"}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(ReadDescription(MakeArchive(format, late), 1 << 20).text, kDiz);
  }
}

TEST(ReadDescription, StopsAtItsBoundsAndSaysWhich) {
  // The wording holds the limits as numbers while the cases use kMaxEntries and kLhaWindow, so
  // changing either constant means changing these strings too.
  const std::string entries = "search stopped at its limit of 2048 entries";
  const std::string lha = "search stopped at its limit of the first 16 MiB of an lha archive";
  // Why gives the entry's name for a Description, so one string per case checks both outcomes.
  // With a limit of 2048, the first case puts the description at entry 2048 and the second at
  // 2049. In the first window case its header starts 69 bytes before the end of the window, and
  // its 24 bytes of text end 10 bytes before it; in the last case the header starts 31 bytes
  // behind the window.
  struct {
    const char* what;
    std::string archive;
    std::string why;
  } cases[] = {
      {"the description as the last entry looked at",
       MakeArchive("ustar",
                   With(Numbered(kMaxEntries - 1), kMaxEntries - 1, {"FILE_ID.DIZ", kDiz})),
       "FILE_ID.DIZ"},
      {"the description one entry later",
       MakeArchive("ustar", With(Numbered(kMaxEntries), kMaxEntries, {"FILE_ID.DIZ", kDiz})),
       entries},
      {"lzh: as many entries",
       MakeLzh(With(Numbered(kMaxEntries), kMaxEntries, {"FILE_ID.DIZ", kDiz})), entries},
      {"a DESC.SDI before the bound stands",
       MakeArchive("zip", With(With(Numbered(kMaxEntries), 0, {"DESC.SDI", kSdi}), kMaxEntries + 1,
                               {"FILE_ID.DIZ", kDiz})),
       "DESC.SDI"},
      {"lzh: the description just inside its window",
       MakeLzh({{"BIG.DAT", std::string(kLhaWindow - 100, 'q')}, {"FILE_ID.DIZ", kDiz}}),
       "FILE_ID.DIZ"},
      {"lzh: the description behind its window",
       MakeLzh({{"BIG.DAT", std::string(kLhaWindow, 'q')}, {"FILE_ID.DIZ", kDiz}}), lha},
  };
  Folder folder;
  for (const auto& c : cases) {
    EXPECT_EQ(Why(ReadDescription(c.archive)), c.why) << c.what;
    EXPECT_EQ(Why(ReadFileDescription(folder.Put("upload.zip", c.archive), "UPLOAD.ZIP")), c.why)
        << c.what << " on disk";
  }
}

// A file of `size` bytes that holds only `head`: the rest is a hole.
std::string Sparse(const Folder& folder, const std::string& head, std::uintmax_t size) {
  const std::string dir = folder.Put("sparse.zip", head);
  // Growing the file fills it with zeros, which read as data but need little disk space where the
  // file system keeps holes.
  fs::resize_file(dir + "sparse.zip", size);
  return dir;
}

// A zip's local header of one stored entry, its sizes left to a data
// descriptor behind its data.
std::string LocalZipHeader() {
  std::string h = "PK\x03\x04";
  testing::PutLittle(h, 20, 2);  // version needed
  testing::PutLittle(h, 8, 2);   // flags: sizes in a data descriptor
  testing::PutLittle(h, 0, 2);   // stored
  testing::PutLittle(h, 0, 4);   // time and date
  testing::PutLittle(h, 0, 4);   // CRC, and the sizes: in the descriptor
  testing::PutLittle(h, 0, 8);
  // The length must match PROGRAM.EXE below, or the entry's data would seem to start at the wrong
  // place. With 30 fixed bytes the whole header is 41 bytes long.
  testing::PutLittle(h, 11, 2);  // name length
  testing::PutLittle(h, 0, 2);   // extra length
  return h + "PROGRAM.EXE";
}

TEST(ReadFileDescription, AZipOfGigabytesOfNothingIsSearchedToTheHeaderBound) {
  // Without the sizes, reading past the entry means looking for its end.
  Folder folder;
  // The zeros never form the mark of a data descriptor, so without a limit the search for the
  // entry's end would run through the whole GiB.
  const ArchiveDescription found =
      ReadFileDescription(Sparse(folder, LocalZipHeader(), 1ull << 30), "SPARSE.ZIP");
  EXPECT_EQ(Why(found), "search stopped at its limit of 16 MiB of headers");
}

TEST(ReadFileDescription, AnInterruptStopsTheSearch) {
  // The handler must be in place before the raise below, or SIGTERM would end the test program.
  // Forgetting comes next, so that an earlier interrupt does not count.
  host::CatchInterrupts();
  host::ForgetInterrupt();
  Folder folder;
  const std::string zip = MakeArchive("zip", {{"FILE_ID.DIZ", kDiz}});
  const std::string lzh = MakeLzh({{"FILE_ID.DIZ", kDiz}});
  std::raise(SIGTERM);
  // One signal has to stop all four reads, so a read must not clear the interrupt it reports.
  for (const std::string* archive : {&zip, &lzh}) {
    EXPECT_EQ(ReadFileDescription(folder.Put("upload.zip", *archive), "UPLOAD.ZIP").finding,
              Finding::Interrupted);
    EXPECT_EQ(ReadDescription(*archive).finding, Finding::Interrupted);
  }
  // Without this, later searches in the same process would stop as well. The read after it shows
  // that searching works again.
  host::ForgetInterrupt();
  EXPECT_EQ(ReadDescription(lzh).text, kDiz);
}

TEST(ReadFileDescription, AFileThatIsNotThereIsUnreadable) {
  Folder folder;
  const std::string dir = folder.Put("other.zip", "x");
  // The directory exists and holds another file, so only the name is missing; the last check has
  // the directory itself missing.
  const ArchiveDescription found = ReadFileDescription(dir, "GONE.ZIP");
  EXPECT_EQ(found.finding, Finding::Unreadable);
  EXPECT_EQ(Why(found), "cannot be read: file not found");
  EXPECT_EQ(ReadFileDescription(dir + "nowhere/", "OTHER.ZIP").finding, Finding::Unreadable);
}

// Uses results filled in by hand, so the wording is tested without an archive. The last field is
// added to the text for Damaged and Stopped but left out for NotAnArchive, and Encrypted names the
// entry when there is one.
TEST(Why, SaysWhyInWords) {
  struct {
    ArchiveDescription found;
    const char* why;
  } cases[] = {
      {{Finding::Description, "x", "file_id.diz", "ZIP", ""}, "file_id.diz"},
      {{Finding::NoDescription, "", "", "ZIP", ""}, "no FILE_ID.DIZ or DESC.SDI"},
      {{Finding::NotAnArchive, "", "", "", "Unrecognized archive format"}, "not an archive"},
      {{Finding::Damaged, "", "", "ZIP", "Truncated input"}, "damaged archive: Truncated input"},
      {{Finding::Encrypted, "", "FILE_ID.DIZ", "ZIP", ""}, "encrypted FILE_ID.DIZ"},
      {{Finding::Encrypted, "", "", "7-Zip", ""}, "encrypted archive"},
      {{Finding::Stopped, "", "", "tar", "2048 entries"},
       "search stopped at its limit of 2048 entries"},
      {{Finding::Interrupted, "", "", "tar", ""}, "search interrupted"},
  };
  for (const auto& c : cases) EXPECT_EQ(Why(c.found), c.why);
}

}  // namespace
}  // namespace diz
