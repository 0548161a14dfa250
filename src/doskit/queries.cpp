// The disk and system queries, and the two routines that list a directory
// into a list in one call.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "doskit/doskit.h"
#include "doskit/query_figures.h"
#include "host/host.h"
#include "textio/textio.h"

namespace doskit {
namespace {

constexpr std::uint64_t kSector = 512;
constexpr std::uint64_t kMaxSectorsPerCluster = 16384;
constexpr std::uint64_t kMaxBytesPerSector = 16384;
constexpr std::uint64_t kMaxClusters = 32767;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Every match of the pattern, each handed to `store` at the next index.
template <typename List, typename Store>
void ListDirectory(DtaBuffer& own, List& list, int& count, std::string_view pattern, Store store) {
  own.fill(' ');
  SetDta(own);
  std::string specification(pattern);
  specification.push_back('\0');
  int status = 0;
  FindFirst(status, specification, 0);
  while (status == 0) {
    if (count < -1) textio::Fail(textio::err::kSubscriptOutOfRange);
    count += 1;
    const auto at = static_cast<std::size_t>(count);
    if (list.size() <= at) list.resize(at + 1);
    store(list[at]);
    FindNext(status);
  }
}

}  // namespace

std::int16_t NameValue(std::string_view name) {
  // The number as strtod reads it: sign, digits, point, digits, exponent.
  std::string number;
  std::size_t i = 0;
  if (i < name.size() && (name[i] == '+' || name[i] == '-')) number += name[i++];
  bool digits = false;
  for (; i < name.size() && IsDigit(name[i]); ++i, digits = true) number += name[i];
  if (i < name.size() && name[i] == '.') {
    number += name[i++];
    for (; i < name.size() && IsDigit(name[i]); ++i, digits = true) number += name[i];
  }
  if (!digits) return 0;
  if (i < name.size() && (name[i] == 'E' || name[i] == 'e' || name[i] == 'D' || name[i] == 'd')) {
    std::string exponent = "E";
    ++i;
    if (i < name.size() && (name[i] == '+' || name[i] == '-')) exponent += name[i++];
    bool exponent_digits = false;
    for (; i < name.size() && IsDigit(name[i]); ++i, exponent_digits = true) exponent += name[i];
    if (exponent_digits) number += exponent;
  }
  const double value = std::strtod(number.c_str(), nullptr);
  if (value >= 32767.0) return 32767;
  if (value <= -32768.0) return -32768;
  double whole = std::floor(value);
  const double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<std::int16_t>(whole);
}

DiskFigures FiguresOf(const host::DiskSpace& space) {
  const std::uint64_t total_bytes = space.total_blocks * space.block_size;
  const std::uint64_t free_bytes = space.free_blocks * space.block_size;
  // The smallest cluster of 512 bytes times a power of two that is at least a
  // block and keeps the cluster count within 16 bits.
  std::uint64_t cluster = kSector;
  while (cluster < kMaxSectorsPerCluster * kMaxBytesPerSector &&
         (cluster < space.block_size || total_bytes / cluster > kMaxClusters)) {
    cluster *= 2;
  }
  DiskFigures f;
  const std::uint64_t sectors = std::min(cluster / kSector, kMaxSectorsPerCluster);
  f.sectors_per_cluster = static_cast<int>(sectors);
  f.bytes_per_sector = static_cast<int>(cluster / sectors);
  f.total_clusters = static_cast<int>(std::min(total_bytes / cluster, kMaxClusters));
  f.free_clusters = static_cast<int>(std::min(free_bytes / cluster, kMaxClusters));
  return f;
}

void DiskFree(std::string_view drive, int& total_clusters, int& bytes_per_sector,
              int& free_clusters, int& sectors_per_cluster) {
  // Drive 0 (the current drive) and 1 to 26 all stand for the file system of
  // the current directory; the number only selects among valid drives.
  const long drive_number = textio::Instr(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", textio::Capitals(drive));
  if (drive_number < 0 || drive_number > 26) return;
  host::DiskSpace space;
  if (!host::QueryDiskSpace(space)) return;
  const DiskFigures f = FiguresOf(space);
  total_clusters = f.total_clusters;
  bytes_per_sector = f.bytes_per_sector;
  free_clusters = f.free_clusters;
  sectors_per_cluster = f.sectors_per_cluster;
}

void DosVersion(int& major, int& minor) {
  major = 5;
  minor = 0;
}

void DirectoryPart(std::string_view path, textio::Text& directory) {
  // Drops the last character, then finds the last backslash of the rest.
  const textio::Text rest = textio::Left(path, static_cast<long>(path.size()) - 1);
  const textio::Text probe = rest + "\\";
  long last = 0;
  long p = 0;
  while (static_cast<long>(rest.size()) >= p) {
    last = p;
    p = textio::Instr(p + 1, probe, "\\");
  }
  directory = textio::Left(path, last);
}

void DirNumbers(std::vector<std::int16_t>& list, int& count, std::string_view pattern) {
  static DtaBuffer own;  // State: stays the registered transfer area
  ListDirectory(own, list, count, pattern, [](std::int16_t& value) {
    textio::Text name;
    DtaName(own, name);
    value = NameValue(name);
  });
}

void DirNames(std::vector<textio::Text>& list, int& count, std::string_view pattern) {
  static DtaBuffer own;  // State: stays the registered transfer area
  ListDirectory(own, list, count, pattern, [](textio::Text& name) { DtaName(own, name); });
}

}  // namespace doskit
