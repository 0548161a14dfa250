/*
 * Checks QuickSort against std::sort on every short list over a small alphabet, against a fixed
 * list for the order itself, and at the edges of its range. Lists are sorted from element 1 on, as
 * callers do, so element 0 also shows whether the sort strays below lo. The last test sorts large
 * lists whose shapes are hard on a middle pivot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "quickstr/quickstr.h"
#include "textio/textio.h"

namespace quickstr {
namespace {

using textio::Text;

// Uses the same Compare as QuickSort, so a wrong order would pass here; the fixed list in
// OrdersBytesWithoutFoldingCase pins the order.
bool Less(const Text& a, const Text& b) { return textio::Compare(a, b) < 0; }

// Element 0 and the elements behind hi carry markers that must stay put.
std::vector<Text> Framed(const std::vector<Text>& items) {
  std::vector<Text> list{"<zero>"};
  list.insert(list.end(), items.begin(), items.end());
  list.push_back("<after>");
  return list;
}

TEST(QuickSortTest, AgreesWithStdSortOnEverySmallList) {
  // Duplicates, the empty text, a prefix of another, and case.
  const std::vector<Text> alphabet = {"", "A", "AB", "B", "a"};
  long lists = 0;
  for (std::size_t n = 0; n <= 6; ++n) {
    // A counter in base 5, one digit per element: each state picks one list of n texts.
    std::vector<std::size_t> digits(n, 0);
    while (true) {
      std::vector<Text> items;
      for (std::size_t d : digits) items.push_back(alphabet[d]);
      std::vector<Text> list = Framed(items);
      // With n = 0 this is the range 1..0, which must leave both markers alone.
      QuickSort(1, static_cast<long>(n), list);
      std::vector<Text> expected = items;
      std::sort(expected.begin(), expected.end(), Less);
      ASSERT_EQ(list, Framed(expected)) << "list number " << lists;
      ++lists;
      // Adds one to the counter: a digit that reaches 5 goes back to 0 and carries. A carry out of
      // the last digit, k == n, means that all lists of this length are done.
      std::size_t k = 0;
      while (k < n && ++digits[k] == alphabet.size()) digits[k++] = 0;
      if (k == n) break;
    }
  }
  // 5 to the power n lists for each length, 19531 in all; a counter that stopped early would show
  // here.
  EXPECT_EQ(lists, 1 + 5 + 25 + 125 + 625 + 3125 + 15625);
}

TEST(QuickSortTest, OrdersBytesWithoutFoldingCase) {
  std::vector<Text> list = {"",    "FILE1.ZIP", "abc", "ABD", "FILE.ZIP", "ABCD",
                            "ABC", "\xE9T\xE9", "A B", "9",   "FILE.ZIP"};
  QuickSort(1, static_cast<long>(list.size()) - 1, list);
  // The blank sorts below the letters, so "A B" precedes "ABC"; byte E9 counts as unsigned and
  // comes last.
  const std::vector<Text> expected = {"",         "9",        "A B",       "ABC", "ABCD",     "ABD",
                                      "FILE.ZIP", "FILE.ZIP", "FILE1.ZIP", "abc", "\xE9T\xE9"};
  EXPECT_EQ(list, expected);
}

TEST(QuickSortTest, EmptyAndSingleRangesLeaveTheListAlone) {
  std::vector<Text> list = {"<zero>", "B", "A"};
  const std::vector<Text> before = list;
  QuickSort(1, 0, list);
  EXPECT_EQ(list, before);
  QuickSort(2, 2, list);
  EXPECT_EQ(list, before);
  std::vector<Text> empty;
  // hi < lo returns before the bounds are checked, so even a list without element 1 is accepted.
  QuickSort(1, 0, empty);  // nothing is read
  EXPECT_TRUE(empty.empty());
}

TEST(QuickSortTest, ARangeBeyondTheListIsASubscriptError) {
  std::vector<Text> list = {"", "B", "A"};
  try {
    // Three elements end at index 2, so hi = 3 is the first value refused.
    QuickSort(1, 3, list);
    FAIL() << "no fatal error";
  } catch (const textio::FatalError& e) {
    EXPECT_EQ(e.number, textio::err::kSubscriptOutOfRange);
    EXPECT_EQ(e.unit, "QUICKSTR");
  }
}

// Shapes that drive a middle-pivot sort deep; none may exhaust the stack.
TEST(QuickSortTest, LargeListsOfEveryShapeSortWithoutFailing) {
#ifdef NDEBUG
  constexpr long kCount = 1'000'000;
#else
  constexpr long kCount = 200'000;
#endif
  // Padded with zeros to 7 digits, so that the order of the texts is the order of the numbers, up
  // to 1000000.
  auto text = [](long k) {
    char b[16];
    std::snprintf(b, sizeof b, "%07ld", k);
    return Text(b);
  };
  // "equal" and "sorted" are already in order and return after the first pass; "reversed" and
  // "organ pipe" reach the partitioning.
  struct Shape {
    const char* name;
    std::function<long(long)> key;  // the key of position 1..kCount
  } shapes[] = {
      {"equal", [](long) { return 7L; }},
      {"sorted", [](long k) { return k; }},
      {"reversed", [](long k) { return kCount - k; }},
      {"organ pipe", [](long k) { return k <= kCount / 2 ? k : kCount - k; }},
  };
  for (const Shape& shape : shapes) {
    std::vector<Text> list(1);
    list.reserve(kCount + 1);
    for (long k = 1; k <= kCount; ++k) list.push_back(text(shape.key(k)));
    QuickSort(1, kCount, list);
    EXPECT_TRUE(std::is_sorted(list.begin() + 1, list.end(), Less)) << shape.name;
    EXPECT_EQ(list.size(), static_cast<std::size_t>(kCount + 1)) << shape.name;
  }
}

}  // namespace
}  // namespace quickstr
