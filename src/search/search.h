#pragma once
// search: binary search in a sorted text list, unit "SEARCH".

#include <string_view>
#include <vector>

#include "textio/textio.h"

namespace search {

// The index in 1..n of an element of list equal to key, or 0 when there is
// none. list[1..n] must be in the order QuickSort leaves.
long BinSearch(const std::vector<textio::Text>& list, long n, std::string_view key);

}  // namespace search
