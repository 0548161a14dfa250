// QuickSort: the exchange sort of a text list around the middle element.

#include <algorithm>
#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "quickstr/quickstr.h"
#include "textio/textio.h"

namespace quickstr {
namespace {

using List = std::vector<textio::Text>;

textio::Text& At(List& list, long k) { return list[static_cast<std::size_t>(k)]; }

// Sorts lo..hi (lo < hi or not) with at most `passes` levels of passes on
// the way to any element. Each pass splits lo..hi into lo..j and i..hi; the
// smaller part is sorted by a call of its own and the larger one by the next
// pass, so the nesting stays below log2 of the length. A list whose shape
// drives the middle element to an end of the range again and again (an
// organ pipe does) would take time growing with the square of its length:
// once the levels run out, the rest of the range is sorted by std::sort.
// Equal texts are equal byte for byte, so the list ends in one order,
// whichever way each part was sorted and whichever part went first.
void Sort(long lo, long hi, List& list, int passes) {
  while (lo < hi) {
    if (passes-- == 0) {
      std::sort(
          list.begin() + lo, list.begin() + hi + 1,
          [](const textio::Text& a, const textio::Text& b) { return textio::Compare(a, b) < 0; });
      return;
    }
    long i = lo;
    long j = hi;
    const textio::Text pivot = At(list, (lo + hi) / 2);
    do {
      while (textio::Compare(At(list, i), pivot) < 0) ++i;
      while (textio::Compare(At(list, j), pivot) > 0) --j;
      if (i <= j) {
        if (i != j) std::swap(At(list, i), At(list, j));
        ++i;
        --j;
      }
    } while (j > i);
    if (j - lo < hi - i) {
      Sort(lo, j, list, passes);
      lo = i;
    } else {
      Sort(i, hi, list, passes);
      hi = j;
    }
  }
}

}  // namespace

void QuickSort(long lo, long hi, List& list) {
  if (hi < lo) return;
  if (lo < 0 || hi >= static_cast<long>(list.size())) {
    textio::Fail(textio::err::kSubscriptOutOfRange);
  }
  // A range already in order, as a catalogue that an earlier run sorted is,
  // is left as it stands after one pass over it.
  long k = lo;
  while (k < hi && textio::Compare(At(list, k), At(list, k + 1)) <= 0) ++k;
  if (k == hi) return;
  const auto length = static_cast<unsigned long>(hi - lo + 1);
  Sort(lo, hi, list, 2 * static_cast<int>(std::bit_width(length)) + 8);
}

}  // namespace quickstr
