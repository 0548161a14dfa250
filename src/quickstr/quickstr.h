#pragma once
// quickstr: sorting a text list, unit "QUICKSTR".
//
// A text list is indexed from 0; the live elements are lo..hi (callers sort
// 1..count). The order is textio::Compare: bytes as unsigned codes, the
// shorter text first when one begins the other, case significant.

#include <vector>

#include "textio/textio.h"

namespace quickstr {

// Puts list[lo..hi] in ascending order; hi < lo leaves the list unchanged.
void QuickSort(long lo, long hi, std::vector<textio::Text>& list);

}  // namespace quickstr
