/*
 * Packs listings in memory with Archive and checks the result from two sides: Unpack reads it back
 * through libarchive's own zip reader, and Word picks raw fields out of the first local header.
 * The fixture pins the time zone first, because zip's DOS time fields hold local time. The last
 * test needs no archive and calls MemberName alone.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zip/zip.h"

namespace zip {
namespace {

struct Unpacked {
  std::string name;
  std::string bytes;
  std::int64_t mtime = 0;
  // Holds the file type bits beside the permissions, so a regular file of 0644 reads back as
  // 0100644.
  int mode = 0;
};

// The archive read back with libarchive's zip reader.
std::vector<Unpacked> Unpack(const std::string& zip) {
  std::vector<Unpacked> out;
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  EXPECT_EQ(archive_read_open_memory(a, zip.data(), zip.size()), ARCHIVE_OK);
  archive_entry* e = nullptr;
  while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
    Unpacked u;
    // The entry belongs to the reader, which reuses it for the next header, so its fields are
    // copied out here.
    u.name = archive_entry_pathname(e);
    u.mtime = archive_entry_mtime(e);
    u.mode = static_cast<int>(archive_entry_mode(e));
    char block[4096];
    la_ssize_t n = 0;
    while ((n = archive_read_data(a, block, sizeof block)) > 0) {
      u.bytes.append(block, static_cast<std::size_t>(n));
    }
    // Zero is the end of the member's data; a negative count is a read error.
    EXPECT_EQ(n, 0) << archive_error_string(a);
    out.push_back(u);
  }
  archive_read_free(a);
  return out;
}

// Reads two bytes, low byte first; at + 1 must lie inside s. The unsigned casts keep a byte of
// 0x80 or more from spreading its sign into the high byte.
std::uint16_t Word(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    static_cast<unsigned char>(s[at + 1]) << 8);
}

class ZipWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

// 1990-07-29 12:34:56 UTC.
constexpr std::int64_t kStamp = 649254896;

TEST_F(ZipWriter, MembersComeBackWholeInOrderWithTheStamp) {
  std::string ascii;
  for (int i = 0; i < 2000; ++i) ascii += "FILE" + std::to_string(i) + ".ZIP    12345 29-Jul-90 A file\r\n";
  const std::string ansi = "\x1b[0;1;37m\r\nQELT \xcd\xcd\r\n\x1b[0m\r\n";
  const std::string zip =
      Archive({{"ALLFILES.TXT", ascii}, {"allfiles.ans", ansi}, {"EMPTY.TXT", ""}}, kStamp);
  const std::vector<Unpacked> back = Unpack(zip);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].name, "ALLFILES.TXT");
  EXPECT_EQ(back[0].bytes, ascii);
  EXPECT_EQ(back[1].name, "allfiles.ans");
  EXPECT_EQ(back[1].bytes, ansi);
  EXPECT_EQ(back[2].name, "EMPTY.TXT");
  EXPECT_EQ(back[2].bytes, "");
  for (const Unpacked& u : back) {
    EXPECT_EQ(u.mtime, kStamp) << u.name;
    EXPECT_EQ(u.mode, 0100644) << u.name;
  }
  // Deflated: the repetitive listing shrinks to a fraction of itself.
  EXPECT_LT(zip.size(), ascii.size() / 4);
  // The first local header: deflate (8), and the stamp as DOS time and date.
  ASSERT_GT(zip.size(), 30u);
  EXPECT_EQ(zip.substr(0, 4), "PK\x03\x04");
  EXPECT_EQ(Word(zip, 8), 8);
  // Seconds are stored halved, so 12:34:56 gives 24576 + 1088 + 28 = 25692.
  EXPECT_EQ(Word(zip, 10), (12 << 11) | (34 << 5) | (56 / 2));
  // Years count from 1980: 5120 + 224 + 29 = 5373.
  EXPECT_EQ(Word(zip, 12), ((1990 - 1980) << 9) | (7 << 5) | 29);
}

TEST_F(ZipWriter, TheSameListingsAndStampGiveTheSameBytes) {
  const std::vector<Member> members = {{"A.TXT", "one\r\ntwo\r\n"}, {"A.ANS", "\x1b[0m\r\n"}};
  const std::string first = Archive(members, kStamp);
  EXPECT_EQ(Archive(members, kStamp), first);
  // The stamp is the only time in it.
  EXPECT_NE(Archive(members, kStamp + 2), first);
  // No members still make an archive that the reader opens.
  EXPECT_EQ(Unpack(Archive({}, kStamp)).size(), 0u);
}

TEST(ZipMemberName, IsTheLastPartOfTheFileName) {
  const struct {
    const char* file;
    const char* member;
  } cases[] = {
      {"ALLFILES.TXT", "ALLFILES.TXT"},     {"C:\\BBS\\allfiles.txt", "allfiles.txt"},
      {"lists/new/NEW.ANS", "NEW.ANS"},     {"C:NEW.TXT", "NEW.TXT"},
      {"..\\lists/mixed\\Mixed.Txt", "Mixed.Txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(MemberName(c.file), c.member) << c.file;
}

}  // namespace
}  // namespace zip
