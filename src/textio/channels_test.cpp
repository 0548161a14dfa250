#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/test_disk_full.h"
#include "textio/channel_buffer.h"
#include "textio/channel_io.h"
#include "textio/textio.h"
#include "support/fatal.h"
#include "support/scratch.h"

namespace textio {
namespace {

using internal::kBufferSize;
using support::FailureOf;
using namespace std::string_literals;

const CallSite kHere = CallSite::current();

// A scratch directory, made the current directory for the test.
class ChannelsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    CloseAll();
  }

  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static void Write(int channel, std::string_view bytes) {
    internal::PutBytes(channel, bytes, kHere);
  }

  support::ScratchDir scratch_{"channels", support::ScratchDir::Enter::Yes};
  const std::filesystem::path root_ = scratch_.Path();
};

// Runs reads on one channel: F a field, L a line, E AtEnd, B
// SkipByteOrderMark. Each gives its text, "<end>" / "<more>" for AtEnd,
// "<mark>" / "<no mark>" for B, or "!<number>" for a fatal error, which stops
// the run.
std::vector<std::string> Reads(int channel, std::string_view ops) {
  std::vector<std::string> got;
  for (char op : ops) {
    try {
      switch (op) {
        case 'F':
          got.push_back(ReadField(channel));
          break;
        case 'L':
          got.push_back(ReadLine(channel));
          break;
        case 'B':
          got.push_back(SkipByteOrderMark(channel) ? "<mark>" : "<no mark>");
          break;
        default:
          got.push_back(AtEnd(channel) ? "<end>" : "<more>");
          break;
      }
    } catch (const FatalError& e) {
      got.push_back("!" + std::to_string(e.number));
      break;
    }
  }
  return got;
}

std::vector<std::string> ReadFile(const std::string& bytes, std::string_view ops) {
  std::ofstream("in.txt", std::ios::binary) << bytes;
  OpenText("in.txt", OpenMode::Input, 1);
  std::vector<std::string> got = Reads(1, ops);
  CloseChannel(1);
  return got;
}

TEST_F(ChannelsTest, FieldAndLineRules) {
  struct Case {
    std::string bytes;
    const char* ops;
    std::vector<std::string> want;
  } cases[] = {
      // The DOS field rules on CR LF text.
      {"a, b ,c\r\n", "FFFE", {"a", "b", "c", "<end>"}},
      {"a,,b\r\n", "FFF", {"a", "", "b"}},
      {"\r\nx\r\n", "FF", {"", "x"}},
      {"\"x, y \" ,z", "FF", {"x, y ", "z"}},
      {"ab\"c,d", "FF", {"ab\"c", "d"}},
      {"\"abc\"def,", "FF", {"abc", "def"}},
      {"\"one\r\ntwo\"", "FE", {"one\r\ntwo", "<end>"}},
      {"\tx  \t  \r\n", "F", {"x  \t"}},
      {"   \r\nx", "FF", {"", "x"}},
      {"last", "FE", {"last", "<end>"}},
      {"last", "LE", {"last", "<end>"}},
      {"a,", "FF", {"a", "!62"}},
      {"a,   ", "FF", {"a", "!62"}},
      {"\"\"", "FE", {"", "<end>"}},
      {"\"abc", "F", {"!62"}},  // the text ends inside the quotes
      {"\"q\"r", "FF", {"q", "r"}},
      {"a\0b\r\n"s, "L", {"ab"}},
      {"\0x\0,y"s, "FF", {"x", "y"}},
      {"\"a\0b\""s, "F", {"ab"}},
      {"k,v rest\r\nnext", "FLL", {"k", "v rest", "next"}},
      {" a, \"b\" \t\r\n", "L", {" a, \"b\" \t"}},
      // Line ends: CR LF, a lone CR, a lone LF.
      {"\r\n\r\n", "LLE", {"", "", "<end>"}},
      {"a\rb\r\n", "LLE", {"a", "b", "<end>"}},
      {"one\ntwo\nthree", "LLLE", {"one", "two", "three", "<end>"}},
      {"a\n\rb", "LLL", {"a", "", "b"}},
      {"a\r\0\nb"s, "LLL", {"a", "", "b"}},  // the NUL stands between CR and LF
      {"a\nb,c\n", "FFFE", {"a", "b", "c", "<end>"}},
      {"a\rb", "FF", {"a", "b"}},
      {"\"x\ny\"\nz", "FF", {"x\ny", "z"}},
      {"\"q\"  \nr", "FF", {"q", "r"}},
      {"\"q\"\r\n\nr", "FFF", {"q", "", "r"}},
      // Ctrl-Z ends the text; nothing behind it is read.
      {"x\r\n\x1Ay", "LE", {"x", "<end>"}},
      {"x\r\n\x1Ay", "LL", {"x", "!62"}},
      {"ab\x1A\r\n", "FF", {"ab", "!62"}},
      {"\x1A", "E", {"<end>"}},
      // Nothing at all; nothing but NUL.
      {"", "E", {"<end>"}},
      {"", "L", {"!62"}},
      {"", "F", {"!62"}},
      {"\0\0\0\0"s, "ELE", {"<more>", "", "<end>"}},
      {"\0\0\0\0"s, "FF", {"", "!62"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadFile(c.bytes, c.ops), c.want) << testing::PrintToString(c.bytes);
  }
}

// Lines and fields whose line end falls on the edge of the buffer, so that a
// CR LF pair and the put-back cross a refill.
TEST_F(ChannelsTest, LineEndsAcrossTheBufferEdge) {
  for (std::size_t n :
       {kBufferSize - 2, kBufferSize - 1, kBufferSize, kBufferSize + 1, std::size_t{600}}) {
    for (const char* end : {"\r\n", "\r", "\n"}) {
      std::string text(n, 'a');
      std::string bytes = text + end + "next" + end;
      std::vector<std::string> want = {text, "next", "<end>"};
      EXPECT_EQ(ReadFile(bytes, "LLE"), want) << n << testing::PrintToString(end);
      EXPECT_EQ(ReadFile(bytes, "FFE"), want) << n << testing::PrintToString(end);
    }
  }
}

// Line reading takes ordinary bytes eight at a time: each byte it must stop
// at (CR, LF, NUL, Ctrl-Z) is found at every place of a group of eight,
// behind control and high bytes that it must not stop at.
TEST_F(ChannelsTest, LineReadingStopsAtEachSpecialByteWherever) {
  const std::string filler = "a\t\x1F\xFF b\x7F\x80\x01";
  for (std::size_t offset = 0; offset < 20; ++offset) {
    std::string before;
    for (std::size_t i = 0; i < offset; ++i) before += filler[i % filler.size()];
    const struct {
      char special;
      std::vector<std::string> want;
    } cases[] = {
        {'\r', {before, "tail", "<end>"}},
        {'\n', {before, "tail", "<end>"}},
        {'\0', {before + "tail", "<end>"}},
        // A Ctrl-Z first leaves no text at all.
        {'\x1A', before.empty() ? std::vector<std::string>{"<end>"}
                                 : std::vector<std::string>{before, "<end>"}},
    };
    for (const auto& c : cases) {
      const std::string bytes = before + c.special + "tail\r\n";
      EXPECT_EQ(ReadFile(bytes, std::string(c.want.size(), 'L').replace(c.want.size() - 1, 1, "E")),
                c.want)
          << offset << " " << static_cast<int>(c.special);
    }
  }
}

// Only a whole mark at the very start of the file is passed over, once: a
// mark cut short, one behind the first byte, or one after a read is text.
TEST_F(ChannelsTest, ByteOrderMarkOnlyWholeAtTheStart) {
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    std::string bytes;
    const char* ops;
    std::vector<std::string> want;
  } cases[] = {
      {mark + "a\r\n", "BLE", {"<mark>", "a", "<end>"}},
      {mark, "BE", {"<mark>", "<end>"}},
      {mark + mark + "x", "BL", {"<mark>", mark + "x"}},
      {"", "BE", {"<no mark>", "<end>"}},
      {"\xEF\xBB", "BLE", {"<no mark>", "\xEF\xBB", "<end>"}},
      {"\xEF\xBB\r\n", "BL", {"<no mark>", "\xEF\xBB"}},
      {"a" + mark, "BL", {"<no mark>", "a" + mark}},
      {"x\r\n" + mark + "y", "LBL", {"x", "<no mark>", mark + "y"}},
      {mark + "a\r\nb", "LBL", {mark + "a", "<no mark>", "b"}},
      {mark + "a\r\nb", "BLBL", {"<mark>", "a", "<no mark>", "b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadFile(c.bytes, c.ops), c.want) << testing::PrintToString(c.bytes);
  }
}

// A run of NULs is dropped a word at a time: runs of every length about a
// word and across the buffer's edge end at the byte behind them, whatever it
// is.
TEST_F(ChannelsTest, RunsOfNulsAreDroppedWhole) {
  for (std::size_t run : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9},
                          std::size_t{17}, kBufferSize - 3, kBufferSize + 5, 3 * kBufferSize}) {
    const std::string nuls(run, '\0');
    const struct {
      std::string bytes;
      std::vector<std::string> want;
      const char* ops;
    } cases[] = {
        {"ab" + nuls + "cd\r\nnext\r\n", {"abcd", "next", "<end>"}, "LLE"},
        {"ab" + nuls + "\r\nnext\r\n", {"ab", "next", "<end>"}, "LLE"},
        {"ab" + nuls + "\x1A" + "hidden\r\n", {"ab", "<end>"}, "LE"},
        {"ab" + nuls, {"ab", "<end>"}, "LE"},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(ReadFile(c.bytes, c.ops), c.want) << run << " " << testing::PrintToString(c.ops);
    }
  }
}

TEST_F(ChannelsTest, CtrlZOnTheBufferEdge) {
  for (std::size_t n : {kBufferSize - 1, kBufferSize, kBufferSize + 1}) {
    std::string text(n, 'a');
    std::vector<std::string> want = {text, "<end>"};
    EXPECT_EQ(ReadFile(text + "\x1A" + "zz\r\n", "LE"), want) << n;
  }
}

// The tail is every byte from the Ctrl-Z that ended the text to the end of
// the file, whatever of the text was read before, wherever the buffer stands.
TEST_F(ChannelsTest, TheTailIsWhatFollowsTheText) {
  const std::string behind = "\x1A" "b.zip two\r\n\x1A\0z"s + std::string(kBufferSize + 7, 'y');
  struct Case {
    std::string what;
    std::string bytes;
    std::string reads;  // before the tail is taken
    std::string tail;
  };
  std::vector<Case> cases = {
      {"no Ctrl-Z", "a.zip one\r\n", "LE", ""},
      {"empty file", "", "", ""},
      {"a trailing Ctrl-Z", "a.zip one\r\n\x1A", "LE", "\x1A"},
      {"text behind, all read", "a.zip one\r\n" + behind, "LE", behind},
      {"text behind, nothing read", "a.zip one\r\n" + behind, "", behind},
      {"text behind, a line left unread", "a\r\nb\r\n" + behind, "L", behind},
  };
  for (std::size_t n : {kBufferSize - 1, kBufferSize, kBufferSize + 1}) {
    cases.push_back({"Ctrl-Z at " + std::to_string(n), std::string(n, 'a') + behind, "LE", behind});
  }
  for (const Case& c : cases) {
    Put("in.txt", c.bytes);
    OpenText("in.txt", OpenMode::Input, 1);
    Reads(1, c.reads);
    EXPECT_EQ(ReadTail(1), c.tail) << c.what;
    EXPECT_TRUE(AtEnd(1)) << c.what;
    CloseChannel(1);
  }
}

TEST(Tail, PaddingIsOnlyCtrlZNulLineEndsTabsAndBlanks) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"\x1A", true},
      {"\x1A\x1A\x1A\r\n", true},
      {"\x1A\0\0\r\n\t \n\r\x1A"s, true},
      {"\x1Ax", false},
      {"\x1A\r\n.", false},
      {"\x1A\x1B", false},
      {"\x1A\xFF", false},
  };
  for (const auto& [tail, padding] : cases) EXPECT_EQ(IsPaddingTail(tail), padding) << tail;
}

TEST_F(ChannelsTest, TextsLongerThanTheLimitFail) {
  struct Case {
    std::string bytes;
    const char* ops;
    std::vector<std::string> want;
  } cases[] = {
      {std::string(kMaxText, 'x') + "\r\nz", "LL", {std::string(kMaxText, 'x'), "z"}},
      {std::string(kMaxText, 'x') + ",z", "FF", {std::string(kMaxText, 'x'), "z"}},
      {std::string(kMaxText + 1, 'x'), "L", {"!5"}},
      {std::string(40000, 'x') + "\r\n", "L", {"!5"}},
      {std::string(40000, 'x') + "\r\n", "F", {"!5"}},
      {"\"" + std::string(40000, ',') + "\"", "F", {"!5"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadFile(c.bytes, c.ops), c.want) << c.bytes.size();
  }
}

TEST_F(ChannelsTest, BinaryInputReadsToItsEnd) {
  std::string bytes;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    char c = static_cast<char>(seed >> 24);
    bytes.push_back(c == '\x1A' ? '\x1B' : c);
  }
  for (const char* op : {"L", "F"}) {
    Put("bin", bytes);
    OpenText("bin", OpenMode::Input, 1);
    std::size_t total = 0;
    int reads = 0;
    while (!AtEnd(1)) {
      total += (*op == 'L' ? ReadLine(1) : ReadField(1)).size();
      ++reads;
    }
    CloseChannel(1);
    EXPECT_LT(total, bytes.size()) << op;
    EXPECT_GT(reads, 10) << op;
  }
}

TEST_F(ChannelsTest, FreeChannelGivesTheSmallestUnused) {
  EXPECT_EQ(FreeChannel(), 1);
  Put("a", "");
  OpenText("a", OpenMode::Input, 1);
  OpenText("a", OpenMode::Input, 3);
  EXPECT_EQ(FreeChannel(), 2);
  CloseChannel(1);
  EXPECT_EQ(FreeChannel(), 1);
  CloseChannel(3);
  CloseChannel(3);    // no longer open: ignored
  CloseChannel(300);  // never open: ignored
}

TEST_F(ChannelsTest, FailuresCarryTheirNumbers) {
  Put("exists.txt", "x\r\n");
  std::filesystem::create_directory("sub");
  OpenText("exists.txt", OpenMode::Input, 9);
  OpenText("out.txt", OpenMode::Output, 10);
  struct Case {
    const char* what;
    int number;
    std::function<void()> op;
  } cases[] = {
      {"channel 0", 52, [] { OpenText("a.txt", OpenMode::Output, 0); }},
      {"channel 256", 52, [] { OpenText("a.txt", OpenMode::Output, 256); }},
      {"empty name", 52, [] { OpenText("", OpenMode::Input, 1); }},
      {"channel in use", 55, [] { OpenText("a.txt", OpenMode::Output, 9); }},
      {"missing file", 53, [] { OpenText("missing.txt", OpenMode::Input, 1); }},
      {"missing directory", 76, [] { OpenText("nodir\\x.txt", OpenMode::Input, 1); }},
      {"missing directory, output", 76, [] { OpenText("nodir/x.txt", OpenMode::Output, 1); }},
      {"file as directory", 76, [] { OpenText("exists.txt\\x", OpenMode::Output, 1); }},
      {"drive", 76, [] { OpenText("C:\\x.txt", OpenMode::Output, 1); }},
      {"plus", 64, [] { OpenText("a+b.txt", OpenMode::Output, 1); }},
      {"wildcard", 64, [] { OpenText("*.txt", OpenMode::Input, 1); }},
      {"control character", 64, [] { OpenText("a\tb", OpenMode::Input, 1); }},
      {"directory, input", 75, [] { OpenText("SUB", OpenMode::Input, 1); }},
      {"directory, output", 75, [] { OpenText("sub", OpenMode::Output, 1); }},
      {"directory, append", 75, [] { OpenText("sub\\", OpenMode::Append, 1); }},
      {"directory, whole", 75,
       [] { OpenText("sub", OpenMode::Output, 1, Safety::WholeOrNothing); }},
      {"open for input", 55, [] { OpenText("EXISTS.TXT", OpenMode::Output, 1); }},
      {"open for output", 55, [] { OpenText("sub/../OUT.txt", OpenMode::Append, 1); }},
      {"read an output channel", 62, [] { ReadLine(10); }},
      {"field from an output channel", 62, [] { ReadField(10); }},
      {"AtEnd on an output channel", 54, [] { AtEnd(10); }},
      {"write an input channel", 54, [] { Write(9, "x"); }},
      {"read a closed channel", 52, [] { ReadLine(11); }},
      {"write a closed channel", 52, [] { Write(11, "x"); }},
      {"column of channel 0", 52, [] { internal::ChannelColumn(0, kHere); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf(c.op), c.number) << c.what;
  }
  EXPECT_EQ(FreeChannel(), 1) << "a failed open leaves its number free";
}

TEST_F(ChannelsTest, RefusedPermissionIsAnAccessError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Put("locked.txt", "x");
  ::chmod("locked.txt", 0);
  Put("readonly.txt", "keep");
  ::chmod("readonly.txt", 0444);
  EXPECT_EQ(FailureOf([] { OpenText("locked.txt", OpenMode::Input, 1); }), 75);
  EXPECT_EQ(FailureOf([] { OpenText("readonly.txt", OpenMode::Output, 1); }), 75);
  EXPECT_EQ(FailureOf([] { OpenText("readonly.txt", OpenMode::Append, 1); }), 75);
  EXPECT_EQ(
      FailureOf([] { OpenText("readonly.txt", OpenMode::Output, 1, Safety::WholeOrNothing); }), 75);
  EXPECT_EQ(Get("readonly.txt"), "keep");
}

// A file whose mode has no write bit is refused for every way of writing it,
// also to root, and the line on standard error says why; the dry run's
// check refuses it alike and, like it, opens and creates nothing.
TEST_F(ChannelsTest, AReadOnlyFileIsRefusedAndSaysSo) {
  Put("readonly.txt", "keep");
  ::chmod("readonly.txt", 0444);
  const auto line_of = [](const std::function<void()>& op) {
    try {
      op();
    } catch (const FatalError& e) {
      return ErrorLineOf(e);
    }
    return std::string("no error");
  };
  const std::string refused = "qelt: readonly.txt: Path/File access error: the file is read-only";
  const std::pair<OpenMode, Safety> ways[] = {{OpenMode::Output, Safety::Plain},
                                              {OpenMode::Output, Safety::WholeOrNothing},
                                              {OpenMode::Append, Safety::Plain},
                                              {OpenMode::Append, Safety::WholeOrNothing}};
  for (const std::pair<OpenMode, Safety>& way : ways) {
    EXPECT_EQ(line_of([&] { OpenText("readonly.txt", way.first, 1, way.second); }), refused);
    EXPECT_EQ(line_of([&] { CheckWritable("readonly.txt", way.first, way.second); }), refused);
  }
  EXPECT_EQ(Get("readonly.txt"), "keep");
  EXPECT_EQ(line_of([] { CheckNotReadOnly("READONLY.TXT"); }),
            "qelt: READONLY.TXT (readonly.txt): Path/File access error: the file is read-only");
  EXPECT_EQ(line_of([] { CheckWritable("new.txt", OpenMode::Output, Safety::WholeOrNothing); }),
            "no error");
  for (const char* name : {"new.txt", "nodir/x.txt", "a+b"}) {
    EXPECT_EQ(line_of([&] { CheckNotReadOnly(name); }), "no error") << "left to the open";
  }
  EXPECT_EQ(line_of([] { CheckWritable("nodir/x.txt", OpenMode::Append); }),
            "qelt: nodir/x.txt: Path not found");
  EXPECT_EQ(Names(), std::vector<std::string>{"readonly.txt"});
  OpenText("READONLY.TXT", OpenMode::Input, 1);
  EXPECT_EQ(ReadLine(1), "keep") << "read as ever";
}

TEST_F(ChannelsTest, WritesPassThroughTheBufferWhole) {
  std::string bytes;
  for (std::size_t i = 0; i < 3 * kBufferSize + 7; ++i) bytes.push_back(static_cast<char>(i * 7));
  OpenText("NewFile.Txt", OpenMode::Output, 1);
  OpenText("empty.txt", OpenMode::Output, 2);
  for (std::size_t at = 0; at < bytes.size(); at += 100) Write(1, bytes.substr(at, 100));
  CloseChannel(1);
  CloseChannel(2);
  EXPECT_EQ(Get("NewFile.Txt"), bytes);
  EXPECT_EQ(Names(), (std::vector<std::string>{"NewFile.Txt", "empty.txt"}));
  EXPECT_EQ(Get("empty.txt"), "");

  OpenText("NEWFILE.TXT", OpenMode::Output, 1);  // the file as stored, emptied
  Write(1, "x");
  CloseChannel(1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"NewFile.Txt", "empty.txt"}));
  EXPECT_EQ(Get("NewFile.Txt"), "x");
}

TEST_F(ChannelsTest, ALineOfPiecesIsThePiecesAndItsLineEnd) {
  // Pieces that fill the buffer exactly, run past its edge, are empty, or
  // are longer than the buffer; the copy gets them as the file does.
  const std::size_t k = kBufferSize;
  std::string bytes;
  for (std::size_t i = 0; i < 3 * k; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  const std::string_view all = bytes;
  Text copy;
  OpenText("LINES.TXT", OpenMode::Output, 1);
  Write(1, all.substr(0, 5));
  WriteLine(1, {all.substr(0, k - 5), all.substr(0, 0), all.substr(1, 3)});
  CopyWrites(1, &copy);
  WriteLine(1, {all.substr(0, 1), all.substr(0, k + 9), all.substr(2, k - 12)});
  CopyWrites(1, nullptr);
  WriteLine(1, {});
  EXPECT_EQ(internal::ChannelColumn(1, kHere), 0);
  CloseChannel(1);
  const std::string second = bytes.substr(0, 1) + bytes.substr(0, k + 9) + bytes.substr(2, k - 12) + "\r\n";
  EXPECT_EQ(copy, second);
  EXPECT_EQ(Get("LINES.TXT"),
            bytes.substr(0, 5) + bytes.substr(0, k - 5) + bytes.substr(1, 3) + "\r\n" + second + "\r\n");
}

TEST_F(ChannelsTest, ACopyOfTheWritesHoldsWhatTheFileGets) {
  std::string bytes;
  while (bytes.size() < 2 * kBufferSize + 3) bytes += "a line \xcd\x1b[0m\r\n";
  Text copy = "kept:";
  OpenText("LIST.TXT", OpenMode::Output, 1, Safety::WholeOrNothing);
  Write(1, "before");
  CopyWrites(1, &copy);
  for (std::size_t at = 0; at < bytes.size(); at += 1000) Write(1, bytes.substr(at, 1000));
  WriteText(1, "Area");
  WriteNumber(1, 7);
  TabStop(1, 10);
  EndLine(1);
  CopyWrites(1, nullptr);
  Write(1, "after");
  CloseChannel(1);
  EXPECT_EQ(copy, "kept:" + bytes + "Area 7   \r\n");
  EXPECT_EQ(Get("LIST.TXT"), "before" + bytes + "Area 7   \r\nafter");
  EXPECT_EQ(FailureOf([] { CopyWrites(9, nullptr); }), err::kBadFileNameOrNumber);
}

TEST_F(ChannelsTest, ColumnCountsPrintingCharacters) {
  struct Case {
    std::string bytes;
    int column;
  } cases[] = {
      {"abc", 3},
      {"ab\rc", 1},
      {"ab\r\n", 0},
      {"ab\n", 2},
      {"\t\x01\x1B", 0},
      {"\x80\xFF", 2},
      {std::string(256, 'x'), 0},
      {std::string(300, 'x'), 44},
      // Eight characters are counted at a time: every byte value, each at
      // every place of a group of eight.
      {"\x1F\x20\x7F\x80\x9F\xA0\xDF\xE0\x1F\x20", 8},
      {"abcdefgh\x01\x02\x03\x04\x05\x06\x07\x08ijklmnop", 16},
  };
  for (const Case& c : cases) {
    OpenText("col.txt", OpenMode::Output, 1);
    Write(1, c.bytes);
    EXPECT_EQ(internal::ChannelColumn(1, kHere), c.column) << testing::PrintToString(c.bytes);
    CloseChannel(1);
  }
  std::string every;
  for (int b = 0; b < 256; ++b) {
    if (b != '\r') every += static_cast<char>(b);
  }
  for (std::size_t shift = 0; shift < 8; ++shift) {
    OpenText("col.txt", OpenMode::Output, 1);
    Write(1, std::string(shift, 'x') + every);
    EXPECT_EQ(internal::ChannelColumn(1, kHere), static_cast<int>((shift + 224) % 256)) << shift;
    CloseChannel(1);
  }

  // Pieces of every length up to more than a buffer, with CRs now and then,
  // so that lines run over the buffer's edge; the column is asked for after
  // some pieces only.
  OpenText("col.txt", OpenMode::Output, 1);
  unsigned seed = 729;
  int expected = 0;
  for (int piece = 0; piece < 300; ++piece) {
    seed = seed * 1103515245u + 12345u;
    std::string bytes((seed >> 8) % (kBufferSize + 200), 'x');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      if ((seed >> 16) % 97 == 0) bytes[i] = '\r';
      if ((seed >> 16) % 89 == 0) bytes[i] = '\n';
    }
    for (char c : bytes) expected = c == '\r' ? 0 : c == '\n' ? expected : (expected + 1) % 256;
    Write(1, bytes);
    if (piece % 3 == 0) {
      ASSERT_EQ(internal::ChannelColumn(1, kHere), expected) << piece;
    }
  }
  CloseChannel(1);
}

// Writing starts where the text ends, at the first Ctrl-Z wherever it stands.
// What lies from there on is the file's tail: kept behind the new text, Ctrl-Z
// first, unless it is nothing but padding.
TEST_F(ChannelsTest, AppendWritesWhereTheTextEnds) {
  std::string tail72 =
      std::string(71, 'x') + "\n\x1A" + std::string(127, 'y');  // Ctrl-Z 128 from the end
  std::string early =
      std::string(50, 'x') + "\x1A" + std::string(149, 'y');  // outside the last 128
  std::string padded = "a\r\n\x1A" + std::string(300, '\0') + "\r\n \t\x1A\x1A";
  struct Case {
    const char* what;
    bool exists;
    std::string before;
    std::string after;
    bool startsLine;
  } cases[] = {
      {"missing file", false, "", "new", true},
      {"empty file", true, "", "new", true},
      {"ends with CR LF", true, "abc\r\n", "abc\r\nnew", true},
      {"ends with LF", true, "abc\n", "abc\nnew", true},
      {"ends inside a line", true, "abc", "abcnew", false},
      {"trailing Ctrl-Z", true, "abc\r\n\x1A", "abc\r\nnew", true},
      {"Ctrl-Z run", true, "abc\x1A\x1A\x1A\x1A\x1A", "abcnew", false},
      {"Ctrl-Z only", true, "\x1A", "new", true},
      {"padding of every kind, long", true, padded, "a\r\nnew", true},
      {"text behind a Ctrl-Z near the end", true, "a\r\n\x1Ajunk junk", "a\r\nnew\x1Ajunk junk",
       true},
      {"text behind a Ctrl-Z that ends a line's text", true, "abc\x1A\r\nb.zip\r\n",
       "abcnew\x1A\r\nb.zip\r\n", false},
      {"Ctrl-Z 128 from the end", true, tail72, tail72.substr(0, 72) + "new" + tail72.substr(72),
       true},
      {"Ctrl-Z earlier", true, early, early.substr(0, 50) + "new" + early.substr(50), false},
      {"Ctrl-Z first", true, "\x1A" "b.zip", "new\x1A" "b.zip", true},
  };
  // In place, and as a new file that takes the old one's name.
  for (Safety safety : {Safety::Plain, Safety::WholeOrNothing}) {
    for (const Case& c : cases) {
      std::filesystem::remove("cat.bbs");
      if (c.exists) Put("cat.bbs", c.before);
      OpenText("cat.bbs", OpenMode::Append, 1, safety);
      EXPECT_EQ(AppendStartsLine(1), c.startsLine) << c.what;
      Write(1, "new");
      CloseChannel(1);
      EXPECT_EQ(Get("cat.bbs"), c.after) << c.what;
      EXPECT_EQ(Names(), std::vector<std::string>{"cat.bbs"}) << c.what;
    }
  }
}

// A whole-or-nothing append is a new file: its permissions are the old
// one's, a reader that opened the old one reads the old text to its end, and
// an append that adds nothing leaves the file alone.
TEST_F(ChannelsTest, WholeOrNothingAppendReplacesTheFile) {
  Put("files.bbs", "a.zip one\r\n\x1A" "b.zip behind\r\n");
  ASSERT_EQ(::chmod("files.bbs", 0640), 0);
  struct stat before;
  ASSERT_EQ(::stat("files.bbs", &before), 0);
  std::ifstream reader("files.bbs", std::ios::binary);
  OpenText("files.bbs", OpenMode::Append, 1, Safety::WholeOrNothing);
  Write(1, "c.zip two\r\n");
  CloseChannel(1);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}),
            "a.zip one\r\n\x1A" "b.zip behind\r\n");
  struct stat after;
  ASSERT_EQ(::stat("files.bbs", &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(Get("files.bbs"), "a.zip one\r\nc.zip two\r\n\x1A" "b.zip behind\r\n");

  OpenText("files.bbs", OpenMode::Append, 1, Safety::WholeOrNothing);
  CloseChannel(1);
  struct stat untouched;
  ASSERT_EQ(::stat("files.bbs", &untouched), 0);
  EXPECT_EQ(untouched.st_ino, after.st_ino);
  EXPECT_EQ(Names(), std::vector<std::string>{"files.bbs"});
}

TEST_F(ChannelsTest, DiskFullLeavesTheOtherChannelsWritten) {
  host::fixtures::DiskFullBeyond full(4096);
  OpenText("full.txt", OpenMode::Output, 1);
  OpenText("kept.txt", OpenMode::Output, 2);
  Write(2, "before\r\n");
  // More than the host's disk buffers hold, so that the disk is asked.
  EXPECT_EQ(FailureOf([] { Write(1, std::string(kBufferSize * 400, 'x')); }), 61);
  EXPECT_EQ(FailureOf([] { Write(1, "more"); }), 61) << "no further write is tried";
  Write(2, "after\r\n");
  testing::internal::CaptureStdout();
  CloseAll();
  std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console.find("Disk full"), std::string::npos) << "reported once, when it failed";
  EXPECT_EQ(Get("kept.txt"), "before\r\nafter\r\n");

  OpenText("full.txt", OpenMode::Output, 1);
  Write(1, std::string(5000, 'x'));  // waits in the buffers until the close
  EXPECT_EQ(FailureOf([] { CloseChannel(1); }), 61);
  EXPECT_EQ(FreeChannel(), 1) << "the failed channel is closed";
}

// A failure first met while CloseAll writes a buffer out is reported on the
// console, and the other channels are still closed. Run in a child process:
// the report records the run's fatal error.
TEST_F(ChannelsTest, AFailureWhileClosingAllIsReported) {
  EXPECT_EXIT(
      {
        ::dup2(2, 1);  // the console, where the death test can see it
        host::fixtures::DiskFullBeyond full(4096);
        OpenText("full.txt", OpenMode::Output, 1);
        OpenText("kept.txt", OpenMode::Output, 2);
        Write(1, std::string(5000, 'x'));
        Write(2, "kept");
        CloseAll();
        std::exit(Get("kept.txt") == "kept" && FreeChannel() == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "Disk full in module QELT0729 at address");
}

// Two names are one file when they lead to one file, by whatever way, or,
// where nothing exists yet, to one place of creation.
TEST_F(ChannelsTest, NamesOfOneFileHaveOneIdentity) {
  std::filesystem::create_directory("Area");
  Put("Area/files.bbs", "cat");
  Put("other.txt", "x");
  std::filesystem::create_hard_link("Area/files.bbs", "hard.txt");
  std::filesystem::create_symlink("Area/files.bbs", "soft.txt");
  std::filesystem::create_symlink("later.txt", "dangling.txt");
  ASSERT_EQ(::mkfifo("pipe", 0644), 0);
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"AREA\\FILES.BBS", "area/files.bbs", true},
      {"AREA\\FILES.BBS", "Area/../Area/FILES.BBS", true},
      {"AREA\\FILES.BBS", "hard.txt", true},
      {"AREA\\FILES.BBS", "soft.txt", true},
      {"AREA\\FILES.BBS", "other.txt", false},
      {"new.txt", "NEW.TXT", true},  // created by the first, found by the second
      {"new.txt", "Area/new.txt", false},
      {"dangling.txt", "later.txt", true},
      {"dangling.txt", "LATER.TXT", true},
      {"dangling.txt", "other.txt", false},
  };
  for (const Case& c : cases) {
    const FileIdentity a = IdentifyFile(c.a);
    const FileIdentity b = IdentifyFile(c.b);
    ASSERT_TRUE(a.known && b.known) << c.a << " " << c.b;
    EXPECT_EQ(a.SameFileAs(b), c.same) << c.a << " " << c.b;
  }
  EXPECT_TRUE(IdentifyFile("soft.txt").regular);
  EXPECT_FALSE(IdentifyFile("new.txt").exists);
  const FileIdentity pipe = IdentifyFile("PIPE");
  EXPECT_TRUE(pipe.exists && !pipe.regular);
  EXPECT_FALSE(IdentifyFile("none\\x.txt").known) << "a directory that is not there";
  EXPECT_FALSE(IdentifyFile("a+b.txt").known) << "a name DOS refuses";
}

TEST_F(ChannelsTest, WholeOrNothingReplacesTheFileAsStored) {
  Put("Files.Bbs", "old\r\n");
  ::chmod("Files.Bbs", 0640);
  OpenText("FILES.BBS", OpenMode::Output, 1, Safety::WholeOrNothing);
  Write(1, "new\r\n");
  EXPECT_EQ(Get("Files.Bbs"), "old\r\n") << "unchanged until closed";
  CloseChannel(1);
  EXPECT_EQ(Names(), std::vector<std::string>{"Files.Bbs"});
  EXPECT_EQ(Get("Files.Bbs"), "new\r\n");
  struct stat st;
  ASSERT_EQ(::stat("Files.Bbs", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  OpenText("new.bbs", OpenMode::Output, 1, Safety::WholeOrNothing);
  Write(1, "x");
  CloseChannel(1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Files.Bbs", "new.bbs"}));
  EXPECT_EQ(Get("new.bbs"), "x");

  // A name that is a symbolic link: the file it leads to is replaced, the
  // link stays.
  std::filesystem::create_directory("real");
  Put("real/files.bbs", "old\r\n");
  std::filesystem::create_symlink("real/files.bbs", "link.bbs");
  OpenText("LINK.BBS", OpenMode::Output, 1, Safety::WholeOrNothing);
  Write(1, "via link\r\n");
  CloseChannel(1);
  EXPECT_TRUE(std::filesystem::is_symlink("link.bbs"));
  EXPECT_EQ(Get("real/files.bbs"), "via link\r\n");
}

// A replacing text is compared with the file as it is written: a text equal
// to the file to its last byte leaves the file alone (the same inode, its
// time stamp), any other replaces it whole, the bytes found equal before the
// texts parted included.
TEST_F(ChannelsTest, WholeOrNothingLeavesAnEqualFileAlone) {
  const std::string page(kBufferSize, 'p');
  const std::string long_text = page + page + page + "tail\r\n";
  std::string late_change = long_text;
  late_change[2 * kBufferSize + 3] = 'X';
  struct Case {
    const char* what;
    std::string old;
    std::string written;
    bool replaced;
  } cases[] = {
      {"equal over several buffers", long_text, long_text, false},
      {"equal, ending on a buffer's edge", page + page, page + page, false},
      {"both empty", "", "", false},
      {"parting in a later buffer", long_text, late_change, true},
      {"parting at the first byte", long_text, "q" + long_text.substr(1), true},
      {"one byte shorter", long_text, long_text.substr(0, long_text.size() - 1), true},
      {"shorter on a buffer's edge", long_text, page + page, true},
      {"one byte longer", long_text, long_text + "+", true},
      {"into an empty file", "", long_text, true},
      {"emptied", long_text, "", true},
  };
  for (const Case& c : cases) {
    Put("files.bbs", c.old);
    const timespec old_time[2] = {{631152000, 0}, {631152000, 0}};  // 1990
    ASSERT_EQ(::utimensat(AT_FDCWD, "files.bbs", old_time, 0), 0);
    struct stat before;
    ASSERT_EQ(::stat("files.bbs", &before), 0);
    OpenText("files.bbs", OpenMode::Output, 1, Safety::WholeOrNothing);
    // Written in uneven pieces, so that buffers and pieces do not line up.
    for (std::size_t at = 0; at < c.written.size(); at += 100) Write(1, c.written.substr(at, 100));
    CloseChannel(1);
    struct stat after;
    ASSERT_EQ(::stat("files.bbs", &after), 0);
    EXPECT_EQ(Get("files.bbs"), c.written) << c.what;
    EXPECT_EQ(after.st_ino != before.st_ino, c.replaced) << c.what;
    EXPECT_EQ(after.st_mtim.tv_sec != before.st_mtim.tv_sec, c.replaced) << c.what;
    EXPECT_EQ(Names(), std::vector<std::string>{"files.bbs"}) << c.what;
  }

  // Discarded before the texts part: nothing was written, nothing is left.
  Put("files.bbs", long_text);
  OpenText("files.bbs", OpenMode::Output, 1, Safety::WholeOrNothing);
  Write(1, page + page);
  CloseAll();
  EXPECT_EQ(Get("files.bbs"), long_text);
  EXPECT_EQ(Names(), std::vector<std::string>{"files.bbs"});
}

// Failures while a WholeOrNothing channel is written or closed, and its
// discarding by CloseAll: the file stays byte for byte as it was, and no
// temporary file remains. The host's file-size limit stands in for a full
// disk.
TEST_F(ChannelsTest, WholeOrNothingFailureLeavesTheOldFile) {
  const std::string old = "first\r\nsecond\r\n\x1A";
  // The first buffer of new text fits, the rest does not.
  const auto limit = static_cast<rlim_t>(old.size() + kBufferSize + 10);
  enum Failing { InWrite, InClose, Discarded };
  struct Case {
    OpenMode mode;
    Failing failing;
    int number;
  } cases[] = {
      {OpenMode::Output, InWrite, 61},  {OpenMode::Output, InClose, 61},
      {OpenMode::Output, Discarded, 0}, {OpenMode::Append, InWrite, 61},
      {OpenMode::Append, InClose, 61},  {OpenMode::Append, Discarded, 0},
  };
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  for (const Case& c : cases) {
    std::string what = std::to_string(static_cast<int>(c.mode)) + "/" + std::to_string(c.failing);
    Put("files.bbs", old);
    struct rlimit small = saved;
    small.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    OpenText("files.bbs", c.mode, 1, Safety::WholeOrNothing);
    Write(1, std::string(kBufferSize + 50, 'n'));  // more than fits, still waiting
    int number = 0;
    switch (c.failing) {
      case InWrite:
        // More than the host's disk buffers hold, so that the disk is asked.
        number = FailureOf([] { Write(1, std::string(kBufferSize * 400, 'n')); });
        CloseAll();
        break;
      case InClose:
        number = FailureOf([] { CloseChannel(1); });
        break;
      case Discarded:
        CloseAll();
        break;
    }
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(number, c.number) << what;
    EXPECT_EQ(Get("files.bbs"), old) << what;
    EXPECT_EQ(Names(), std::vector<std::string>{"files.bbs"}) << what;
    EXPECT_EQ(FreeChannel(), 1) << what;
  }
  std::signal(SIGXFSZ, previous);
}

// A file cut short by someone else while the new text was found equal to
// its start: the start that was to be copied is gone, so the close fails and
// leaves the file as it is now, with no temporary file beside it.
TEST_F(ChannelsTest, AFileCutShortUnderTheComparisonFailsTheClose) {
  const std::string old(3 * kBufferSize, 'o');
  Put("files.bbs", old);
  OpenText("files.bbs", OpenMode::Output, 1, Safety::WholeOrNothing);
  Write(1, old.substr(0, 2 * kBufferSize));
  std::filesystem::resize_file("files.bbs", 10);
  Write(1, "new");
  EXPECT_EQ(FailureOf([] { CloseChannel(1); }), err::kDeviceIoError);
  EXPECT_EQ(Get("files.bbs"), old.substr(0, 10));
  EXPECT_EQ(Names(), std::vector<std::string>{"files.bbs"});
  EXPECT_EQ(FreeChannel(), 1);
}

TEST_F(ChannelsTest, DiscardedAppendBeforeAnEarlyCtrlZLeavesTheFile) {
  const std::string old = "a\r\n\x1A" + std::string(300, 'h');
  Put("files.bbs", old);
  OpenText("files.bbs", OpenMode::Append, 1, Safety::WholeOrNothing);
  Write(1, std::string(kBufferSize * 3, 'n'));
  CloseAll();
  EXPECT_EQ(Get("files.bbs"), old);
}

TEST_F(ChannelsTest, WholeOrNothingOnAMissingFileLeavesNone) {
  for (OpenMode mode : {OpenMode::Output, OpenMode::Append}) {
    OpenText("files.bbs", mode, 1, Safety::WholeOrNothing);
    Write(1, "x");
    CloseAll();
    EXPECT_EQ(Names(), std::vector<std::string>{}) << static_cast<int>(mode);
  }
}

TEST_F(ChannelsTest, WholeOrNothingAppendKeepsItsLinesWhenClosed) {
  Put("files.bbs", "a.zip  one\r\n\x1A");
  OpenText("files.bbs", OpenMode::Append, 1, Safety::WholeOrNothing);
  Write(1, "b.zip  two\r\n");
  CloseChannel(1);
  EXPECT_EQ(Get("files.bbs"), "a.zip  one\r\nb.zip  two\r\n");
}

// Files closed in turn: written out at the close, synced behind the run, and
// renamed one by one in the order closed, each before anything looks at its
// directory again; on the fatal path too.
TEST_F(ChannelsTest, FilesClosedInTurnTakeTheirNamesInOrder) {
  std::filesystem::create_directory("sub");
  Put("a.bbs", "old a");
  Put("sub/b.bbs", "old b");
  Put("sub/same.bbs", "same");
  Put("other.bbs", "other");
  const auto inode = [](const char* name) {
    struct stat st {};
    ::stat(name, &st);
    return st.st_ino;
  };
  const ino_t same = inode("sub/same.bbs");
  const auto close_in_turn = [&](const char* name, const char* text) {
    OpenText(name, OpenMode::Output, 1, Safety::WholeOrNothing);
    Write(1, text);
    CloseInTurn(1);
  };
  close_in_turn("a.bbs", "new a");
  close_in_turn("sub/b.bbs", "new b");
  // The first took its name at the second's close; the second waits.
  EXPECT_EQ(Get("a.bbs"), "new a");
  EXPECT_EQ(Get("sub/b.bbs"), "old b");
  // A text equal to its file leaves it alone, and lets the waiting one go first.
  close_in_turn("sub/same.bbs", "same");
  EXPECT_EQ(Get("sub/b.bbs"), "new b");
  EXPECT_EQ(inode("sub/same.bbs"), same);

  // An open in the directory of a waiting file finds it renamed.
  close_in_turn("a.bbs", "newer a");
  EXPECT_EQ(FileBytes("other.bbs"), "other");
  EXPECT_EQ(Get("a.bbs"), "newer a");

  // The closing of every channel on the fatal path: the file closed in turn
  // takes its name, the one still open is given up.
  close_in_turn("sub/b.bbs", "newest b");
  OpenText("a.bbs", OpenMode::Output, 2, Safety::WholeOrNothing);
  Write(2, "given up");
  CloseAll();
  EXPECT_EQ(Get("sub/b.bbs"), "newest b");
  EXPECT_EQ(Get("a.bbs"), "newer a");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.bbs", "other.bbs", "sub"}));
  std::vector<std::string> in_sub;
  for (const auto& e : std::filesystem::directory_iterator("sub")) {
    in_sub.push_back(e.path().filename().string());
  }
  std::sort(in_sub.begin(), in_sub.end());
  EXPECT_EQ(in_sub, (std::vector<std::string>{"b.bbs", "same.bbs"}));
}

// A rename that fails behind the run is raised where the commits are awaited,
// as the close would have raised it: its subject, its place, the notes alive
// at the close. The new file is removed.
TEST_F(ChannelsTest, AFailedCommitIsReportedAsItsClose) {
  Put("files.bbs", "old");
  int line = 0;
  {
    const ErrorNotes notes({"AREA line of the close"});
    OpenText("files.bbs", OpenMode::Output, 1, Safety::WholeOrNothing);
    Write(1, "new");
    line = __LINE__ + 1;
    CloseInTurn(1);
  }
  // Something else took the name meanwhile: a directory, which no file is
  // renamed over.
  std::filesystem::remove("files.bbs");
  std::filesystem::create_directories("files.bbs/inside");
  const ErrorNotes later({"a note of a later step"});
  const std::optional<FatalError> error = support::FatalOf([] { AwaitCommits(); });
  ASSERT_TRUE(error);
  EXPECT_NE(error->number, 0);
  EXPECT_EQ(error->message, MessageText(error->number));
  EXPECT_EQ(error->subject, "files.bbs");
  EXPECT_EQ(error->notes, std::vector<std::string>{"AREA line of the close"});
  EXPECT_EQ(error->offset, line);
  EXPECT_EQ(Names(), std::vector<std::string>{"files.bbs"});
  // Raised once: nothing waits any more.
  EXPECT_EQ(FailureOf([] { AwaitCommits(); }), 0);
}

}  // namespace
}  // namespace textio
