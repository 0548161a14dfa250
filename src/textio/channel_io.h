#pragma once
// Private to textio: what the output forms need from the channel table.

#include <initializer_list>
#include <string_view>

#include "textio/textio.h"

namespace textio::internal {

// Writes the bytes through the buffer of an open Output or Append channel,
// keeping its current column: characters of code 32 and above advance it, a
// CR sets it to 0, every other character leaves it; it is 8 bits wide and
// wraps from 255 to 0. Fails with 52 when the channel is not open or outside
// 1..255, with 54 when it is an Input channel, with 61 (or another host
// error) when the disk refuses the buffer.
void PutBytes(int channel, std::string_view bytes, const CallSite& site);
// The same for several pieces one after another, and `last` behind them.
void PutPieces(int channel, std::initializer_list<std::string_view> pieces, std::string_view last,
               const CallSite& site);

// The current column (0..255) of an open Output or Append channel; fails like
// PutBytes.
int ChannelColumn(int channel, const CallSite& site);

}  // namespace textio::internal
