#pragma once
// Private to textio: the size of a channel's buffer, the unit in which the
// host is asked to read and write a channel's file.

#include <cstddef>

namespace textio::internal {

inline constexpr std::size_t kBufferSize = 512;

}  // namespace textio::internal
