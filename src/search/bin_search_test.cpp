/*
 * Runs BinSearch on small lists whose elements start at index 1, with slot 0 as filler. Hits are
 * checked against std::equal_range or the known index, misses against 0, and a count too large for
 * the list against the FatalError it raises.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/search.h"
#include "textio/textio.h"

namespace search {
namespace {

using textio::Text;

bool Less(const Text& a, const Text& b) { return textio::Compare(a, b) < 0; }

TEST(BinSearchTest, HitsLieInTheRangeOfEqualTextsAndMissesGiveZero) {
  // Sorted as QuickSort leaves it: blank, full stop, digits, capitals, small.
  const std::vector<Text> list = {"<unused>", "A B",      "ABC",      "ABCD",      "ABD",
                                  "FILE.ZIP", "FILE.ZIP", "FILE.ZIP", "FILE1.ZIP", "readme"};
  const long n = static_cast<long>(list.size()) - 1;
  // Both searches need this order, so the test stops here if it does not hold.
  ASSERT_TRUE(std::is_sorted(list.begin() + 1, list.end(), Less));
  for (long k = 1; k <= n; ++k) {
    const long found = BinSearch(list, n, list[static_cast<std::size_t>(k)]);
    auto [first, last] =
        std::equal_range(list.begin() + 1, list.end(), list[static_cast<std::size_t>(k)], Less);
    // Any of several equal texts may be hit: FILE.ZIP fills 5 to 7, so the bounds are 5 and 8, and
    // the first probe, (1 + 9) / 2 = 5, lies inside.
    EXPECT_GE(found, first - list.begin()) << list[static_cast<std::size_t>(k)];
    EXPECT_LT(found, last - list.begin()) << list[static_cast<std::size_t>(k)];
  }
  const char* misses[] = {"",   "A",      "AB",      "ABCE",     "file.zip", "FILE.ZI",
                          "ZZ", "README", "readme ", "<unused>", "\xFF"};
  for (const char* key : misses) EXPECT_EQ(BinSearch(list, n, key), 0) << key;
}

TEST(BinSearchTest, EveryElementOfListsOfEachLengthIsFound) {
  for (long n = 0; n <= 9; ++n) {
    std::vector<Text> list(1);
    // Steps of two leave a gap below each element: C, E, G and so on, with B, D, F as misses.
    for (long k = 1; k <= n; ++k) list.push_back(std::string(1, static_cast<char>('A' + 2 * k)));
    for (long k = 1; k <= n; ++k) {
      EXPECT_EQ(BinSearch(list, n, list[static_cast<std::size_t>(k)]), k) << n;
      // Between two elements, before the first, after the last.
      EXPECT_EQ(BinSearch(list, n, std::string(1, static_cast<char>('A' + 2 * k - 1))), 0) << n;
    }
    EXPECT_EQ(BinSearch(list, n, "Z"), 0) << n;
  }
}

TEST(BinSearchTest, NoElementsReadsNothing) {
  const std::vector<Text> empty;
  EXPECT_EQ(BinSearch(empty, 0, "A"), 0);
}

TEST(BinSearchTest, ACountBeyondTheListIsASubscriptError) {
  // Size 2 allows a count of 1 at most. The first probe would find "A" at index 1, so the error
  // must come before the search.
  const std::vector<Text> list = {"", "A"};
  try {
    BinSearch(list, 2, "A");
    FAIL() << "no fatal error";
  } catch (const textio::FatalError& e) {
    EXPECT_EQ(e.number, textio::err::kSubscriptOutOfRange);
    EXPECT_EQ(e.unit, "SEARCH  ");
  }
}

}  // namespace
}  // namespace search
