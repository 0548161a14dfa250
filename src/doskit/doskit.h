#pragma once
// doskit: the DOS services of the system, unit "DOSKIT".
//
// Directory search. A search specification is a directory path exactly as the
// caller holds it, directly followed by a file name or a wildcard pattern
// (`*`, `?`), optionally ended by a NUL (the NUL and anything after it are
// dropped). The directory part is everything up to the last `\` or `/`; it is
// resolved case-insensitively. Only ordinary files are found: regular files,
// also through a symbolic link; no directories, devices, dot-files or names
// holding a blank or a control byte. Names come upper-cased (a to z), whole
// also when longer than 8.3, in ascending byte order; of host names that
// differ only in case, the first in byte order is seen. A name without
// wildcards is looked up directly (never a read of the directory); the
// directory's view is read once and again only after the directory changed.
// Size and date are those of the moment of the search. A directory that is
// there but cannot be read, or a file of it that the host cannot look at, is
// neither "not found" nor a status: the search ends the run with the fatal
// error (unit DOSKIT) the host names, 75 "Path/File access error" when it was
// refused, 57 "Device I/O error" for any other failure.
//
// qelt's own code asks FindFile and FindNames, which give what they found as
// a value. SetDta, FindFirst and FindNext are the same search in the DOS
// form, over a transfer area:
//
// There is one such search at a time: FindFirst starts it and fills the
// registered DtaBuffer; FindNext continues the most recent FindFirst. Status
// values, tested by callers only for zero:
//   0  a file was found; its find data are in the DtaBuffer
//   2  a first search found nothing
//   3  the directory the search names does not exist (or a drive was named)
//   18 no further match (and every FindNext after it)
// The attribute mask is ignored (every caller passes 0).
//
// The DtaBuffer holds the DOS find data at offsets 21..42. What 43 bytes cannot
// hold (a name longer than 12 characters, a size of 2 GiB and more) is kept
// beside the search, and bytes 0..20 mark the buffer as holding the latest
// entry found: DtaName and DtaSize then give the whole name and the true
// size. On any other buffer they decode the bytes as they stand: the name
// field up to its NUL, the size field as a signed 32-bit number.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "textio/textio.h"

namespace doskit {

// A file the search found. The date is that of the find data: before 1980
// the first day of 1980, after 2107 its last day.
struct FoundFile {
  textio::Text name;  // upper-cased, whole
  std::int64_t size = 0;
  int year = 0;
  int month = 0;
  int day = 0;
  textio::Text hostName;  // the name as the host stores it, its case kept
};

// The first file that matches the search pattern (the name itself, when it
// has no wildcards); none when nothing matches or the directory is missing.
std::optional<FoundFile> FindFile(std::string_view pattern);
// Appends the name of every file that matches the search pattern, in the
// order found. Takes no figures of the files.
void FindNames(std::string_view pattern, std::vector<textio::Text>& names);
// The files that match the search pattern, in the order found, as entries of
// the directory's view, which `view` keeps alive; none (and no view) when the
// directory is missing. Takes no figures of the files. The caller may look
// any name up in the same view with host::FindEntry.
struct FoundEntries {
  std::shared_ptr<const host::DirView> view;
  std::vector<const host::DirEntry*> entries;
};
FoundEntries FindEntries(std::string_view pattern);

// While a DirectorySnapshot is held, each directory searched is asked once
// whether it changed since its view was read; found current, it is taken as
// it stood then until the snapshot ends: a name the view does not hold is
// missing without the directory being asked again. A scan that looks up many
// names of one directory holds one for its length.
class DirectorySnapshot {
 public:
  DirectorySnapshot();
  ~DirectorySnapshot();
  DirectorySnapshot(const DirectorySnapshot&) = delete;
  DirectorySnapshot& operator=(const DirectorySnapshot&) = delete;
};

// ------------------------------------------------------------ the DOS form

inline constexpr std::size_t kDtaSize = 128;
using DtaBuffer = std::array<std::uint8_t, kDtaSize>;

// Registers the buffer as the transfer area of the following searches. Until
// the first call a default area of the module's own is used.
void SetDta(DtaBuffer& buffer);
void FindFirst(int& status, std::string_view specification, int mask);
void FindNext(int& status);

// Decoders of the entry the last successful search left in the buffer.
// DtaName fails with "Illegal function call" (in unit DOSKIT) on a buffer
// without a NUL from offset 30 on, such as a new buffer of 128 blanks.
void DtaName(const DtaBuffer& buffer, textio::Text& name);
void DtaSize(const DtaBuffer& buffer, std::int64_t& size);
// The date and time words as stored: nothing is validated.
void DtaDate(const DtaBuffer& buffer, int& year, int& month, int& day);
void DtaTime(const DtaBuffer& buffer, int& hour, int& minute, int& two_seconds);

// ------------------------------------------------------ disk and system queries

// The drive is the first letter position of the drive text, upper-cased, in
// "ABCDEFGHIJKLMNOPQRSTUVWXYZ" (an empty text: A; no occurrence, as in "C:":
// the current drive). The host has no drives: every drive stands for the file
// system of the current directory. The four figures describe it in clusters:
// 512 bytes per sector (more only on a file system of more than 256 GiB), as
// few sectors per cluster (a power of two, from the file system's block size
// up) as keep the cluster count at 32767 or below, counts beyond that capped
// at 32767. So free clusters * sectors per cluster * bytes per sector is the
// free space, rounded down to whole clusters, up to 8 TiB. When the host
// cannot tell, the four results keep the values they had (an invalid drive).
void DiskFree(std::string_view drive, int& total_clusters, int& bytes_per_sector,
              int& free_clusters, int& sectors_per_cluster);
// The DOS whose services the module gives: 5.0.
void DosVersion(int& major, int& minor);
// The transfer area of the searches. The host has no segments: segment is the
// number of the registered buffer in the order of first registration (1 for
// the first buffer ever passed to SetDta), offset 0; before any SetDta, the
// default area: segment 0, offset 0080h (where DOS keeps it).
void GetDta(int& segment, int& offset);
// The path up to and including its last backslash, not counting a backslash
// in its last position; only the backslash separates. An empty path fails
// with "Illegal function call" (in unit DOSKIT).
void DirectoryPart(std::string_view path, textio::Text& directory);
// Fill list(count + 1), list(count + 2), ... with every match of the pattern
// (its name, or the number the name begins with), growing the list as needed;
// count ends as the index of the last entry stored, unchanged when nothing
// matched. They register a buffer of their own as the transfer area and
// leave it registered.
//
// DirNumbers reads an optional sign, digits with an optional decimal point
// and fraction, and an optional exponent (E or D, an optional sign, digits),
// stopping at the first character that cannot continue the number (no
// number: 0), rounds to the nearest integer with a half going to the even
// one, and caps the result at -32768 and 32767.
void DirNumbers(std::vector<std::int16_t>& list, int& count, std::string_view pattern);
void DirNames(std::vector<textio::Text>& list, int& count, std::string_view pattern);

}  // namespace doskit
