#pragma once
// diz: descriptions that uploads carry inside themselves. A new archive may
// hold a FILE_ID.DIZ (or a DESC.SDI) at its top level; "/U" with DIZ set
// takes the new file's catalogue entry from there.
//
// Archives come from callers, so nothing here trusts them: an archive is read
// with libarchive's read API only, nothing is extracted, only the description
// entry's data is read, and never more than kReadCap bytes of it, whatever
// size the entry claims. Whatever goes wrong with an archive is a finding,
// never a fatal error: the caller then gives the file its UPDATE text.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace diz {

// The most of a description entry that is ever read.
inline constexpr std::size_t kReadCap = 64 * 1024;
// The most lines one upload's description gives its catalogue entry.
inline constexpr std::size_t kMaxLines = 25;
// The longest catalogue entry (a line with its continuation lines, each
// joined after CR LF).
inline constexpr std::size_t kMaxEntry = 32767;

enum class Finding {
  Description,     // text holds the description entry's first bytes
  NoDescription,   // an archive without a top-level FILE_ID.DIZ or DESC.SDI
  NotAnArchive,    // no format that is read here recognises the file
  Damaged,         // the archive, or the description entry, cannot be read
  Encrypted,       // the description entry (or the archive's index) is encrypted
  Unreadable,      // the file itself cannot be opened or read
  Stopped,         // the search reached one of its bounds first (detail: which)
  Interrupted,     // an interrupt arrived: the search stopped for the run to act on it
};

struct ArchiveDescription {
  Finding finding = Finding::NoDescription;
  std::string text;    // Description: the entry's data, at most kReadCap bytes
  std::string entry;   // the description entry's name as the archive holds it
  std::string format;  // the archive format, as libarchive names it
  std::string detail;  // libarchive's message for Damaged, the error for Unreadable, the
                       // bound for Stopped ("2048 entries")
};

// The search's bounds. An upload must not buy unbounded work or memory with a
// few bytes, and the description stands near the top of an archive in
// practice. The search stops at the first bound it reaches, and says which
// (Finding::Stopped); a DESC.SDI found before then still stands.
//
// The entries looked at. The formats read entry by entry (tar, cpio, ar,
// lha, rar, a zip read from its front) cost a header and a read or a seek for
// each, and a compressed tar of many empty members buys that work for little
// upload. A distribution archive holds tens to hundreds of members;
// 2048 leaves room for a large collection whose description was added last
// (a zip lists its members in the order they were added), at a few
// milliseconds of work.
inline constexpr int kMaxEntries = 2048;
// The bytes of the upload read to find its entries: the headers, the index
// that zip, 7z, xar, cab and iso9660 keep in one place and that libarchive
// reads whole (and keeps in memory) before it gives the first entry, and
// what reading from one header to the next passes over. The widest header in
// common use is a tar member's with its pax record, 2 KiB; with what a read
// of 4 KiB takes in beyond each, 2048 entries need 12 MiB at worst. An index larger
// than this belongs to an archive of many more members than are searched.
inline constexpr std::int64_t kHeaderBytes = 16 * 1024 * 1024;
// The bytes of the upload read for entries' contents: the description's data,
// and what is decompressed when moving past an entry means decompressing it
// (a compressed tar, 7z, rar), for which the entries' sizes are counted as
// well. An archive whose description stands behind more than this is not
// searched further.
inline constexpr std::int64_t kSearchCap = 256 * 1024 * 1024;
// An lha archive is searched in its first 16 MiB, held in memory: its headers
// stand between the members' contents, and libarchive's lha reader must see
// each header whole in one buffer (a header across two reads makes it read a
// byte of memory it has just freed). Lha uploads are seldom larger.
inline constexpr std::int64_t kLhaWindow = 16 * 1024 * 1024;

// Whether this qelt reads archives: false when it was built without
// libarchive, and then every file reads as Unreadable.
bool Available();

// The description of an archive held in memory.
ArchiveDescription ReadDescription(std::string_view archive, std::int64_t search_cap = kSearchCap);

// The description of file `name` (as the directory search gives it) of the
// directory `dos_dir` (an area's path: empty, or ending with a separator).
// The file is found through the host's view of the directory and read through
// the host layer. An interrupt noted by the host stops the search at its next
// entry or read (Finding::Interrupted).
ArchiveDescription ReadFileDescription(std::string_view dos_dir, std::string_view name);

// Why a file gets no description of its own, in words for the log: "not an
// archive", "encrypted FILE_ID.DIZ", ... For Description: "FILE_ID.DIZ".
std::string Why(const ArchiveDescription& found);

// The catalogue lines for the new file `name` from its description text:
// the file line ("NAME description") first, then, when `ext_desc_prefix` is
// not empty, one continuation line per further line of the text (the prefix
// and the line); without a prefix the further lines are joined to the first,
// each after one blank. Empty when the text holds nothing to show.
//
// The text ends at kReadCap bytes and at its first Ctrl-Z; it is split at
// CR LF, CR or LF; ANSI escape sequences are removed whole, and so are string
// sequences (a window title) up to their terminator; every other byte below
// 32 except tab, and 127, becomes a blank; trailing blanks and tabs are cut and
// empty lines at the start and the end are dropped; the first line loses its
// leading blanks. At most kMaxLines lines are kept; the entry is kept within
// kMaxEntry characters by dropping
// whole lines from its end (a first line too long on its own is cut).
std::vector<std::string> CatalogueLines(std::string_view name, std::string_view text,
                                        std::string_view ext_desc_prefix);

// DESCRIPT.ION: the descriptions that file managers and FTP servers keep in
// a file of that name beside the files. One line per file: its name (in
// double quotes when it holds a blank), one blank, the description. Byte 4
// ends the description's text; the byte after it and any program's tag
// behind that are no part of it. When that byte is 0xC2 the description has
// several lines, each backslash followed by "n" in it ending one.
struct DescriptIonEntry {
  std::string name;  // as the line gives it, without quotes
  std::string text;  // the description; a multi-line one's lines end with LF
  std::string line;  // the line as it stands, without its line end
};

// The entries of a DESCRIPT.ION file's bytes, in their order. Lines end with
// CR LF or LF; a Ctrl-Z at the start of a line ends the file; empty lines
// are skipped.
std::vector<DescriptIonEntry> ReadDescriptIon(std::string_view file);

// The DESCRIPT.ION line of file `name` with the description lines `lines`:
// more than one line is written in the multi-line form.
std::string DescriptIonLine(std::string_view name, const std::vector<std::string>& lines);

// A file whose line a DESCRIPT.ION should hold: its name as the directory
// spells it and its description lines.
struct DescriptIonWanted {
  std::string name;
  std::vector<std::string> lines;
};
// A name as it is compared: two names with the same key name one file.
using NameKey = std::function<std::string(std::string_view)>;

// The DESCRIPT.ION that holds a line for each of `wanted`, in its order, then
// the lines of `old_file` for the files that `wanted` does not name, as they
// were. A file's old line that says the same is kept byte for byte (a
// program's tag and all). Names are compared by `key`; the old file's line
// ends are kept (CR LF for a file that had none). Each name's key is made
// once, so a merge costs about as much as reading both.
std::string MergeDescriptIon(std::string_view old_file, const std::vector<DescriptIonWanted>& wanted,
                             const NameKey& key);

}  // namespace diz
