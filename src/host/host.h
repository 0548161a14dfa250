#pragma once
// host: what DOS would give the system, made from a POSIX host.
//
// The layer speaks the DOS way: a call that fails returns the DOS error
// number it stands for (dos::kFileNotFound, dos::kPathNotFound, ...), and 0
// on success. It never ends the run itself; textio and doskit turn those
// numbers into fatal errors or search statuses. errno is read only in this
// layer, and becomes a DOS number in DosErrorFromErrno or, where the number
// depends on more than errno (an open's missing directory, a directory
// opened as a file), right at the call.
//
// Path names: `\` and `/` both separate; every component is looked up in its
// directory, a byte-equal entry first, else the first in byte order that is
// equal with a to z folded. A name with a drive prefix ("C:...") names a
// drive, which the host has none of. A file that is created keeps its last
// component as the caller wrote it.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

using DosError = int;  // 0: success; otherwise a DOS error number

// The DOS error numbers the layer gives.
// The error numbers of the system, the host's and those the layers above
// raise, each with its message in ErrorMessage's one table. textio knows
// them as textio::err.
namespace dos {
inline constexpr DosError kIllegalFunctionCall = 5;   // "Illegal function call"
inline constexpr DosError kOutOfMemory = 7;           // "Out of memory"
inline constexpr DosError kSubscriptOutOfRange = 9;   // "Subscript out of range"
inline constexpr DosError kDivisionByZero = 11;       // "Division by zero"
inline constexpr DosError kTypeMismatch = 13;         // "Type mismatch"
inline constexpr DosError kOutOfStringSpace = 14;     // "Out of string space"
inline constexpr DosError kBadFileNameOrNumber = 52;  // "Bad file name or number"
inline constexpr DosError kFileNotFound = 53;         // "File not found"
inline constexpr DosError kBadFileMode = 54;          // "Bad file mode"
inline constexpr DosError kFileAlreadyOpen = 55;      // "File already open"
inline constexpr DosError kDeviceIoError = 57;        // "Device I/O error"
inline constexpr DosError kDiskFull = 61;             // "Disk full"
inline constexpr DosError kInputPastEnd = 62;         // "Input past end of file"
inline constexpr DosError kBadFileName = 64;          // "Bad file name"
inline constexpr DosError kTooManyFiles = 67;         // "Too many files"
inline constexpr DosError kPermissionDenied = 70;     // "Permission denied"
inline constexpr DosError kPathFileAccessError = 75;  // "Path/File access error"
inline constexpr DosError kPathNotFound = 76;         // "Path not found"
}  // namespace dos

// The message of an error number: "File not found"; "Unprintable error" for
// a number that has none.
std::string_view ErrorMessage(DosError number);

// The line end at `at` in a text, as the system reads texts: CR LF (2), a
// lone CR or a lone LF (1); 0 when no line end starts there.
constexpr std::size_t LineEndAt(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == '\n') return 1;
  if (text[at] != '\r') return 0;
  return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// The letter a to z made a capital; every other byte as it is. The one case
// fold of the system: names, patterns and keywords all fold so.
constexpr char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The character set of the board's texts and names. Cp437, a DOS board's:
// every byte a character, names folded and raised by a to z alone. Utf8:
// characters are UTF-8 sequences, names fold by Unicode's simple case
// mappings; a byte that starts no valid sequence is a character of its own
// and compares as itself.
enum class Charset { Cp437, Utf8 };

// Sets the board's character set for the run; false (and nothing changed)
// when the C library has no UTF-8 locale to take the case mappings from.
bool SetCharset(Charset set);
Charset BoardCharset();

// The length (1 to 4) of the valid UTF-8 sequence at `at` of `text`, with
// its character in `c`; 0 when the byte there starts none (overlong forms,
// surrogates and numbers past U+10FFFF are not valid).
std::size_t Utf8Sequence(std::string_view text, std::size_t at, char32_t& c);
void AppendUtf8(std::string& out, char32_t c);

// A name folded for comparing names without regard to case, in the board's
// character set: equal folds, equal names. The dotted and dotless i keep
// theirs (their pairing with I and i is Turkish only).
std::string FoldName(std::string_view name);
// The same, in place: on a DOS board without a copy.
void FoldNameInPlace(std::string& name);
// A name raised to capitals, as "/U" writes a new file's name: each character
// by its own upper case, one character for one (so "ß" stays "ß").
std::string CapitalName(std::string_view name);
// The number of characters of a text in the board's character set.
std::size_t CharacterCount(std::string_view text);

// A write that the host refuses with a signal, to a pipe that nobody reads
// any more or beyond the largest file this process may write, comes back as
// an error number instead (57, 61), the way DOS answers a failed write: the
// run then ends through its fatal error, with its files closed and a
// catalogue being replaced left as it was, rather than being killed halfway.
// Called once, at the start of the program.
void IgnoreWriteSignals();

// What an operation was doing when errno was set; it decides the number.
// Search: reading a directory, or looking up a name in one, when the answer
// was anything but "nothing there": 75 "Path/File access error" when the host
// refused it (permission), 57 "Device I/O error" for any other failure (an
// I/O error, no memory, no descriptor left). A directory that cannot be read
// is never taken for an empty one, nor a file that cannot be looked at for a
// missing one.
enum class Operation { OpenInput, OpenOutput, OpenAppend, Read, Write, Close, Search, Other };

// The one place errno becomes a DOS error number.
DosError DosErrorFromErrno(int error_number, Operation operation);

// True when errno from looking up a name says that nothing is there: no such
// entry (ENOENT), a file where a directory was named (ENOTDIR), a symbolic
// link that leads nowhere (ELOOP).
bool NothingThere(int error_number);

// ------------------------------------------------------------------ path names

// The characters DOS refuses in a name: below 32, `"`, `+ , : ; < = > [ ] |`
// (a colon only as a drive's), `*`, `?`. True when the name holds none.
bool IsValidDosName(std::string_view name);

// True when the name begins with a drive prefix: a letter and a colon.
bool HasDrivePrefix(std::string_view name);

struct ResolvedPath {
  DosError error = 0;     // dos::kPathNotFound when a directory of the path is
                          // missing; 75 or 57 when one could not be read (Search)
  std::string host_path;  // the host path, each existing component as stored
  bool exists = false;    // the last component names an existing entry
};

// Resolves a DOS-style name against the current directory: each directory
// component case-insensitively, then the last component (as stored when it
// exists, as written when it does not).
ResolvedPath ResolvePath(std::string_view dos_name);

// Resolves a directory path (may be empty: the current directory; may end with
// a separator). error is dos::kPathNotFound when it is missing or not a
// directory, 75 or 57 when it, or a directory on the way, could not be read.
ResolvedPath ResolveDirectory(std::string_view dos_path);

// ResolveDirectory, kept per path text as ViewDosDirectory keeps it: the path
// is walked again only when a directory in which a name was found by folding
// its case has changed, or when `afresh` asks for it (a caller that did not
// find what it looked for there: the directory may have gone).
ResolvedPath ResolveKeptDirectory(std::string_view dos_path, bool afresh = false);

// The host path with every symbolic link and "." or ".." resolved; "" when
// it cannot be resolved (a part of it is missing).
std::string RealPath(const std::string& host_path);
// The current directory as an absolute path; "" when the host cannot tell.
std::string CurrentDirectory();
// Makes the directory, a DOS-style path resolved as ResolveDirectory does,
// the current one: 0, 76 when it is missing or no directory, 75 when it may
// not be entered.
DosError ChangeDirectory(std::string_view dos_path);

// -------------------------------------------------------------------- files

// A host file descriptor, with the DOS conventions of failure.
struct FileHandle {
  int fd = -1;
};

// What an input open takes: a regular file only (a catalogue), or any file
// that can be read, a pipe or a device too (the configuration, which
// `qelt /dev/stdin` reads from a pipe).
enum class Accept { RegularFile, AnyFile };

// Only a regular file is opened as a regular file, and the test never waits:
// a pipe, a device, a socket or a directory of the name is 75 "Path/File
// access error", found before it is opened for what it is, and an open that
// would wait for the other end of a pipe does not wait. Append opens and
// replacements take regular files only (the catalogues); an output open
// takes a character device or a pipe that is read as well (a listing sent to
// /dev/null or /dev/stdout), but a pipe that nobody reads is 75 at once.
DosError OpenForInput(const std::string& host_path, FileHandle& handle,
                      Accept accept = Accept::RegularFile);
DosError OpenForOutput(const std::string& host_path, FileHandle& handle);   // create or empty
DosError OpenForAppend(const std::string& host_path, FileHandle& handle);   // read+write, create
// Creates a new, empty temporary file in the directory of host_path, with the
// permissions of host_path when it exists. temp_path receives its name.
DosError OpenTemporaryBeside(const std::string& host_path, FileHandle& handle,
                             std::string& temp_path);
// Opens an existing file that a new text is to replace, for reading its
// present text, so that the new one can be compared with it. Fails as
// OpenTemporaryBeside would when the file may not be replaced (75 when it
// is no regular file). `handle` stays closed when the file is gone or may be
// replaced but not read: there is nothing to compare then.
DosError OpenReplaced(const std::string& host_path, FileHandle& handle);
// True when a regular file stands at the path (through a symbolic link too)
// whose mode has no write bit at all: a file the sysop marked read-only, as
// the DOS attribute did. No open for writing and no replacement touches it,
// whoever runs the program: root, whom the host would let write, as well.
bool IsReadOnlyFile(const std::string& host_path);
// How a file is to be written: opened where it stands (an output or append
// open), or replaced through a temporary file beside it, which needs its
// directory to be writable as well.
enum class Writing { InPlace, Replace };
// What an open for writing, or a replacement, would answer, found without
// opening, creating or changing anything: 0, or the number the open would
// give (76 for a missing directory, 75 for a read-only file, a directory, or
// a file or directory that may not be written, 70 on a read-only file
// system). A dry run tells the run's outcome with it. A device or a pipe
// that stands at the path is left to the open: 0.
DosError ProbeWritable(const std::string& host_path, Writing how);
// What keeps a write from happening when the host refuses it: the file,
// read-only or of a mode that does not let this process write it, or its
// directory, in which a new file or a replacement's temporary file would be
// made; None when neither does (or the host cannot tell).
enum class Refusal { None, ReadOnlyFile, File, Directory };
Refusal WhatRefusesWriting(const std::string& host_path, Writing how);
// The file a path names: the path itself, or, when it is a symbolic link,
// the real path of the file it leads to.
std::string LinkTarget(const std::string& host_path);
// The temporary files of a target are named after it, hidden:
// ".FILES.BBS.qelt-XXXXXX" beside FILES.BBS, so that a run which holds the
// target's lock knows every such file for a leftover of a run that was killed.
// A name too long for that to fit in 255 bytes keeps its first bytes and a
// hash of the whole in its temporary names.
// The mkstemp pattern for a target's temporary file.
std::string TemporaryPattern(const std::string& host_path);
// Removes the temporary files that runs killed before they could finish left
// beside the target; returns how many. Only for a caller that holds the
// target's lock. The directory is read as ViewDirectory reads it, and the
// view is kept for the searches that follow.
int RemoveStaleTemporaries(const std::string& host_path);
// Links the file at host_path (the real file, not a symbolic link to it) to
// a new hidden name beside it, of the form of its temporary files, so that
// the file can be put back after its name was given to a new one; a link
// that a killed run leaves is removed by the next run's RemoveStaleTemporaries.
// link_path receives the name. dos::kFileNotFound when nothing stands at
// host_path; another number when the link cannot be made (a file system
// without hard links).
DosError LinkBeside(const std::string& host_path, std::string& link_path);
// The file a replacement renames over: the real file, when the name is a
// symbolic link; else the path itself.
std::string GuardedPath(const std::string& host_path);
// Renames temp_path over host_path (atomically replacing it).
DosError ReplaceWith(const std::string& temp_path, const std::string& host_path);
void RemoveFile(const std::string& host_path);
// True for a character device, a pipe or a socket: a name such as /dev/null
// or /dev/stdout, which is written as it stands, never replaced.
bool IsDeviceOrPipe(const std::string& host_path);

// What a name stands for on the disk, to tell two names of one file from two
// files: the file itself where the name leads to one (also through symbolic
// and hard links), else the place where an open would create it: an
// absolute path through the real directories, at the end of any symbolic
// links that lead nowhere yet, with a to z folded, as DOS compares names.
// `known` is false when the name could not be resolved (an identity made of
// nothing); its open will tell why.
struct FileIdentity {
  bool known = false;
  bool exists = false;
  bool regular = false;  // it exists as a regular file
  bool stream = false;   // it exists as a character device or a pipe
  dev_t device = 0;      // of the existing file
  ino_t inode = 0;
  std::string place;  // of a file that does not exist

  // True when both are known and name one file: the same existing file, or
  // the same place of one that does not exist yet.
  bool SameFileAs(const FileIdentity& other) const {
    if (!known || !other.known || exists != other.exists) return false;
    return exists ? device == other.device && inode == other.inode : place == other.place;
  }
};
FileIdentity IdentifyFile(const std::string& host_path);

// Reads and writes go through the host's disk buffers: the system is asked
// for blocks of 64 KiB, and pending writes reach the file before any other
// operation on it (a seek, a size, a truncation, a sync, the close), so a
// write refused by the disk may be reported by one of those.
//
// Reads up to `size` bytes; `got` receives the count (0 at the end).
DosError ReadFile(FileHandle handle, char* buffer, std::size_t size, std::size_t& got);
// Writes all `size` bytes, or fails: dos::kDiskFull when the disk took only a
// part.
DosError WriteFile(FileHandle handle, const char* buffer, std::size_t size);
// Drops the writes still pending, for a file whose new text is given up.
void DiscardWrites(FileHandle handle);
DosError SeekTo(FileHandle handle, std::int64_t position);
DosError FileSize(FileHandle handle, std::int64_t& size);
DosError Truncate(FileHandle handle, std::int64_t size);
// Writes out what waits in the host's disk buffers.
DosError FlushFile(FileHandle handle);
// Flushes, then waits until the file's data are on the disk.
DosError SyncFile(FileHandle handle);
// A sync that goes on while the run does other work, on the host's one sync
// thread: StartSync writes out what waits in the disk buffers and hands the
// file to that thread, which syncs the files in the order they came;
// AwaitSync waits for the file's sync and answers as SyncFile would. Between
// the two the handle is the sync's: it is neither used nor closed.
DosError StartSync(FileHandle handle);
DosError AwaitSync(FileHandle handle);
DosError CloseFile(FileHandle& handle);

// ------------------------------------------------------------ directory view

// One file of a directory as the DOS search sees it.
struct DirEntry {
  std::string name;       // the host name with a to z made capitals
  std::string host_name;  // the name as stored on the host
};

// The DOS view of one directory: regular files (also through a symbolic link),
// no dot-files, no names holding a blank or a byte below 32; of names that
// differ only in case, the first in byte order of the host name. Sorted by
// `name`, byte order. Names holding `\` or `:` are in it: whether such a
// file may be listed is the area's to decide.
//
// A view is read once and kept; it is read again only when the directory has
// changed since (its identity or its modification time, to the nanosecond).
// A view read so soon after the directory's last change that a later change
// could carry the same time stamp is read once more at its next use, so a
// file created right after a reading is never missed.
struct DirView {
  std::string host_dir;  // "" for the current directory, else ends with '/'
  std::vector<DirEntry> entries;
  std::vector<std::uint64_t> keys;  // NameKey of each entry's name
  // The hidden names that hold ".qelt-", as temporary files of replacements
  // do (TemporaryPattern), whatever they are.
  std::vector<std::string> temporaries;
  dev_t device = 0;  // the directory's identity when it was read
  ino_t inode = 0;
  // The regular files left out because a catalogue line cannot hold their
  // names (a blank, a tab or another byte below 33), as the host names them,
  // in byte order.
  std::vector<std::string> unlistable;
};

// The first eight bytes of a name as a number that orders as the names do
// (no name holds a NUL, so the zeros behind a short name order it first).
std::uint64_t NameKey(std::string_view name);
// The entry of the view whose name is `name` (folded), or null.
const DirEntry* FindEntry(const DirView& view, std::string_view name);

// The view of a resolved host directory (ResolveDirectory's host_path). Null
// when there is none: error is then 76 when the path is missing or not a
// directory, else the Search number of the failure (75, 57). A view stays
// valid for as long as it is held, also after the directory has been read
// again.
std::shared_ptr<const DirView> ViewDirectory(const std::string& host_dir, DosError& error);

// The view of the directory a DOS path names (ResolveDirectory's rules). The
// resolution of each path text is kept too, and is made again only when a
// directory in which a name was found by folding its case has changed, or
// when the directory it gave is gone: a search that repeats one path text
// does not walk the path each time.
struct DosDirectory {
  DosError error = 0;  // dos::kPathNotFound when the directory is missing (or a
                       // drive is named); 75 or 57 when it could not be read
  std::shared_ptr<const DirView> view;
};
DosDirectory ViewDosDirectory(std::string_view dos_path);

// The view that ViewDosDirectory last gave for this path text, as it was
// read, without asking whether the directory has changed since; null when
// there is none (or the path's resolution may have changed). A name found in
// it whose file StatFile still finds is there; for any other answer, ask
// ViewDosDirectory.
std::shared_ptr<const DirView> KeptDosDirectory(std::string_view dos_path);

// A snapshot of the directories that a run of searches goes to. While one is
// open, a directory whose view ViewDosDirectory found current (settled, and
// its stamp unchanged) is taken as current until the snapshot closes: the
// directory is not asked again, so a name its view does not hold costs no
// call to the host. A change made during the snapshot may be seen or not;
// one made before it is always seen.
void OpenDirectorySnapshot();
void CloseDirectorySnapshot();

struct FileFacts {
  std::int64_t size = 0;
  std::time_t modified = 0;
};

// The current size and modification time of a file of a view: 0, or 53 when
// it is gone or no longer a regular file, or the Search number (75, 57) when
// the host could not tell.
DosError StatFile(const DirView& view, const DirEntry& entry, FileFacts& facts);

// Free space of the file system of the current directory, in the blocks the
// file system counts (free: the blocks an unprivileged user may still take).
struct DiskSpace {
  std::uint64_t block_size = 0;
  std::uint64_t total_blocks = 0;
  std::uint64_t free_blocks = 0;
};
bool QueryDiskSpace(DiskSpace& space);

// ------------------------------------------------------------------ console

// The console: 80 columns. When standard output is a terminal it is driven
// with ANSI/VT100 sequences; otherwise the current row is kept in memory and
// written, without its trailing blanks, when it ends. The layer tracks the
// cursor column itself (1..80, or 81 past the right edge).
void ConsoleWrite(std::string_view text);  // characters at the cursor, wrapping after 80
void ConsoleLineEnd();
void ConsoleMoveToColumn(int column);       // 1..80, same row
int ConsoleColumn();                        // 1..81
void ConsoleClear();
void ConsoleBell();
// The end of the run: a row with anything written on it since the last line
// end is written out; standard output is flushed.
void ConsoleFinish();
bool ConsoleIsInteractive();  // standard input and output both terminals
void ConsoleWaitForKey();     // pending keys discarded, one key read without echo
// How the console drives its descriptor.
enum class ConsoleDrive { Terminal, RowModel };
// Points the console at another descriptor, driven as `drive` says, and
// starts it afresh in column 1 of an empty row. Tests capture the console's
// bytes this way; until it is called the console is standard output, a
// terminal when isatty says so.
void ConsoleAttach(int fd, ConsoleDrive drive);
// From now on the console's bytes go nowhere: for a run whose standard output
// carries a report of its own, or one told to be quiet. A silent console is
// not interactive: no prompt waits for a key that nobody was asked for.
void ConsoleSilence();
// One line (and LF) on standard output, past the console.
void OutputLine(std::string_view text);

// --------------------------------------------------------------- run locks

// An exclusive lock between runs on the files that a run writes: an flock
// lock on the directory that holds the file (the real directory, when the
// name is a symbolic link), taken on a descriptor of the directory itself,
// so that nothing is made for it and nothing is left behind. All files of
// one directory share its lock.
struct FileLock {
  int fd = -1;
  std::string dir_path;  // the directory locked ("" for the current one)
  dev_t device = 0;      // the directory's identity: one lock per directory,
  ino_t inode = 0;       // and locks are taken in this order
};
// Opens the directory of the file at host_path for its lock: 76 when it is
// missing, 75 when it may not be read, 67 when no descriptor is left.
DosError OpenLock(const std::string& host_path, FileLock& lock);
// Takes the lock if no other run holds it: `held` tells whether it is held
// now. Any failure but another holder is an error (a file system that keeps
// no locks): the lock cannot exclude.
DosError TryLock(const FileLock& lock, bool& held);
// This process's id.
long ProcessId();
// The process id of a process that holds the lock (the host's table of locks
// tells it); 0 when the host does not say.
long LockHolder(const FileLock& lock);
void ReleaseLock(FileLock& lock);
// Raises the process's limit of open descriptors, when the host allows it,
// so that `more` locks can be held beside the channels; false when they
// cannot be.
bool MakeRoomForDescriptors(std::size_t more);
// Waits a while (shorter when an interrupt arrives).
void PauseMilliseconds(int milliseconds);

// -------------------------------------------------------------- interrupts

// SIGINT, SIGTERM and SIGHUP are noted instead of ending the process at once;
// the run looks at InterruptSignal at its safe points and ends itself cleanly.
void CatchInterrupts();
// The first interrupt that arrived, or 0.
int InterruptSignal();
// Back to none: for tests that play several runs in one process.
void ForgetInterrupt();
// "SIGTERM", ...
std::string SignalName(int signal_number);

// ---------------------------------------------------------- standard error

// Writes the text and a line end to standard error with one write.
void ErrorLine(std::string_view text);

// A log file: opened for appending (created when absent), and written a whole
// line at a time past the host's disk buffers, so that the file holds every
// line written before a crash.
DosError OpenForLog(const std::string& host_path, FileHandle& handle);
DosError WriteLogLine(FileHandle handle, std::string_view line);

// ------------------------------------------------------------------ process

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is
// closed, before anything else is opened: a file opened later would
// otherwise take its number, and the console's text would land in a listing.
void OpenClosedStandardStreams();

// -------------------------------------------------------------------- clock

struct ClockReading {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int offsetMinutes = 0;  // of the local time from UTC, east positive
  std::int64_t epoch = 0;  // ReadClock: the same moment in whole seconds since 1970
};
// Local time, with hundredths.
ClockReading ReadClock();
// A host time as local time (hundredths 0; a leap second reads as :59);
// false when the host cannot convert it. The zone's UTC offset is kept for
// the hours converted lately: a time in an hour whose first and last second
// have one offset is converted by adding it, any other time by the host. The
// zone is taken as it was when an hour was first kept.
bool LocalTime(std::time_t time, ClockReading& reading);
// Forgets the offsets kept: for tests that change the zone (TZ).
void ForgetLocalTimes();

}  // namespace host
