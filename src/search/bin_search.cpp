// BinSearch: halving the range of a sorted text list.

#include <string_view>
#include <vector>

#include "search/search.h"
#include "textio/textio.h"

namespace search {

// Narrows the inclusive range low..high around key until textio::Compare gives 0 or the bounds
// cross; mid stays at 1 or above, so slot 0 is not read and 0 can mean a miss.
long BinSearch(const std::vector<textio::Text>& list, long n, std::string_view key) {
  if (n > 0 && n >= static_cast<long>(list.size())) textio::Fail(textio::err::kSubscriptOutOfRange);
  long low = 1;
  long high = n;
  long mid = 0;
  bool found = false;
  while (low <= high && !found) {
    mid = (low + high) / 2;
    const int order = textio::Compare(key, list[static_cast<std::size_t>(mid)]);
    if (order == 0) {
      found = true;
    } else if (order > 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return found ? mid : 0;
}

}  // namespace search
