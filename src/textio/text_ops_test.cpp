/*
 * Pins down the text operations at their boundaries: byte ordering, positions at and past the end,
 * the length limit and signed byte decoding. Valid calls are compared with exact results, while
 * bad arguments must all raise the same error number. The last test raises one error from two
 * places and checks that the report tells them apart only by offset.
 */
#include <gtest/gtest.h>

#include "support/fatal.h"
#include "textio/textio.h"

namespace textio {
namespace {

using support::FailureOf;


TEST(TextOps, CompareIsUnsignedByteOrderShorterFirst) {
  // The pair "\x80" and "z" would come out reversed if bytes were compared as signed. "FILE.ZIP"
  // sorts before "FILE1.ZIP" because '.' is 0x2E and '1' is 0x31.
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"ABC", "ABCD", -1}, {"ABD", "ABCD", 1},         {"FILE.ZIP", "FILE1.ZIP", -1},
      {"Z", "a", -1},      {"", "", 0},                {"", " ", -1},
      {"\x80", "z", 1},    {"same", "same", 0},        {"file.zip", "FILE.ZIP", 1},
  };
  for (const Case& c : cases) {
    int r = Compare(c.a, c.b);
    // Reduces the result to -1, 0 or 1, since callers are promised only its sign.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(TextOps, EdgesOfTheOperations) {
  EXPECT_EQ(Capitals("abz{`AZ\xe4"), "ABZ{`AZ\xe4");
  EXPECT_EQ(Left("abc", 0), "");
  EXPECT_EQ(Left("abc", 5), "abc");
  EXPECT_EQ(Mid("abcdef", 3), "cdef");
  EXPECT_EQ(Mid("abc", 4), "");
  EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(Mid("abcdef", 5, 9), "ef");
  EXPECT_EQ(Instr(1, "", "x"), 0);
  EXPECT_EQ(Instr(2, "abc", ""), 2);
  EXPECT_EQ(Instr(4, "abc", ""), 0);
  EXPECT_EQ(Instr(1, "a!b!", "!"), 2);
  EXPECT_EQ(Instr(3, "a!b!", "!"), 4);
  EXPECT_EQ(Instr(5, "a!b!", "!"), 0);
  EXPECT_EQ(Chr(255), "\xff");
  EXPECT_EQ(Blanks(3), "   ");
  EXPECT_EQ(TrimLeading("  \ta "), "\ta ");
  // The explicit length matters for the samples below, where a zero byte would otherwise end the
  // literal early.
  EXPECT_EQ(Word16(std::string("\xff\x7f", 2)), 32767);
  EXPECT_EQ(Word16(std::string("\x00\x80", 2)), -32768);
  EXPECT_EQ(Word32(std::string("\x01\x00\x00\x80", 4)), -2147483647);
}

TEST(TextOps, BadArgumentsAreIllegalFunctionCalls) {
  void (*bad[])() = {
      [] { Left("a", -1); },
      [] { Mid("a", 0); },
      [] { Mid("a", 1, -1); },
      [] { Instr(0, "a", "a"); },
      [] { Chr(256); },
      [] { Chr(-1); },
      [] { Blanks(-1); },
      [] { Word16("a"); },
      [] { Word32("abc"); },
      [] { Join(std::string(kMaxText, 'x'), "y"); },
      [] {
        // One short of the limit: two more characters make 32768, one too many.
        Text t(kMaxText - 1, 'x');
        AppendTo(t, "yz");
      },
  };
  for (auto f : bad) EXPECT_EQ(FailureOf(f), err::kIllegalFunctionCall);
  // The limit itself is allowed: 32766 + 1 = 32767.
  EXPECT_EQ(Join(std::string(kMaxText - 1, 'x'), "y").size(), kMaxText);
}

TEST(FatalReport, NamesMessageUnitAndAStableLocation) {
  FatalError first, second;
  try {
    Fail(err::kFileNotFound);
  } catch (const FatalError& e) {
    first = e;
  }
  try {
    Fail(err::kFileNotFound);
  } catch (const FatalError& e) {
    second = e;
  }
  EXPECT_EQ(first.message, "File not found");
  EXPECT_EQ(first.unit, "QELT0729");
  EXPECT_NE(first.offset, second.offset);  // two call sites, two addresses
  EXPECT_EQ(first.segment, second.segment);
  std::string line = ReportLine(first);
  EXPECT_EQ(line.rfind("File not found in module QELT0729 at address ", 0), 0u) << line;
  // Only the length is compared, because the address digits depend on the call site while their
  // count is fixed.
  EXPECT_EQ(line.size(), std::string("File not found in module QELT0729 at address 1A2B:0C3D").size());
  EXPECT_EQ(MessageText(200), "Unprintable error");
}

}  // namespace
}  // namespace textio
