#pragma once
// The figures behind DiskFree and DirNumbers. Private to doskit.

#include <cstdint>
#include <string_view>

#include "host/host.h"

namespace doskit {

// The number a name begins with, rounded half to even and capped to 16 bits.
std::int16_t NameValue(std::string_view name);

struct DiskFigures {
  int total_clusters = 0;
  int bytes_per_sector = 0;
  int free_clusters = 0;
  int sectors_per_cluster = 0;
};

// The host's free space in the cluster terms of a DOS disk.
DiskFigures FiguresOf(const host::DiskSpace& space);

}  // namespace doskit
