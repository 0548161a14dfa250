#pragma once
// doskit: the DOS services of the system, unit "DOSKIT".
//
// Directory search. A search specification is a directory path exactly as the
// caller holds it, directly followed by a file name or a wildcard pattern
// (`*`, `?`), optionally ended by a NUL. The directory part is everything up
// to the last `\` or `/`. There is one search at a time: FindFirst starts it
// and fills the registered DtaBuffer; FindNext continues the most recent
// FindFirst. Status values, tested by callers only for zero:
//   0  a file was found; its find data are in the DtaBuffer
//   2  a first search found nothing
//   3  the directory of the specification does not exist (or a drive was named)
//   18 no further match
// The attribute mask is 0 for every caller: ordinary files only.
//
// The DtaBuffer holds the DOS find data at offsets 21..42 (dta_layout.h).
// What 43 bytes cannot hold (a name longer than 12 characters, a size of
// 4 GiB and more) is kept beside the search, so that DtaName and DtaSize still
// give the whole name and the true size of the file just found.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "textio/textio.h"

namespace doskit {

inline constexpr std::size_t kDtaSize = 128;
using DtaBuffer = std::array<std::uint8_t, kDtaSize>;

// Registers the buffer as the transfer area of the following searches.
void SetDta(DtaBuffer& buffer);
void FindFirst(int& status, std::string_view specification, int mask);
void FindNext(int& status);

// Decoders of the entry the last successful search left in the buffer.
// DtaName fails with "Illegal function call" on a buffer without a NUL from
// offset 30 on.
void DtaName(const DtaBuffer& buffer, textio::Text& name,
             textio::CallSite site = textio::CallSite::current());
void DtaSize(const DtaBuffer& buffer, std::int64_t& size);
void DtaDate(const DtaBuffer& buffer, int& year, int& month, int& day);
void DtaTime(const DtaBuffer& buffer, int& hour, int& minute, int& two_seconds);

// Disk and system queries.
void DiskFree(std::string_view drive, int& total_clusters, int& bytes_per_sector,
              int& free_clusters, int& sectors_per_cluster);
void DosVersion(int& major, int& minor);
void GetDta(int& segment, int& offset);
// The path up to and including its last backslash, not counting a backslash
// in its last position. An empty path fails with "Illegal function call".
void DirectoryPart(std::string_view path, textio::Text& directory,
                   textio::CallSite site = textio::CallSite::current());
// Fill list(count + 1), list(count + 2), ... with every match of the pattern
// (its name, or the number the name begins with), growing the list as needed;
// count ends as the index of the last entry stored. They register a buffer of
// their own as the transfer area.
void DirNumbers(std::vector<std::int16_t>& list, int& count, std::string_view pattern);
void DirNames(std::vector<textio::Text>& list, int& count, std::string_view pattern);

}  // namespace doskit
