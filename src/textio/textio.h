#pragma once
// textio: the system's own layer for texts, text files and the console.
//
// - Texts are byte strings of 0 to 32767 characters in the DOS character set;
//   the text operations below check their arguments and end the run with
//   "Illegal function call" (5) on a bad one.
// - Text files are reached through numbered channels (1..255) opened in Input,
//   Output or Append mode. Lines end with CR LF when written; when read, a line
//   ends at CR LF, a lone CR or a lone LF, and Ctrl-Z ends the text.
// - Output goes to a target: a channel number, or kConsole (0). Numbers,
//   tab stops and templates are written in their exact forms.
// - Every failure is a fatal error: Fail(number) never returns. It throws a
//   FatalError, which main catches; main then calls ReportFatal and
//   Terminate. The one other catch is in Terminate, for a failure of the
//   closing itself. No routine of the system returns an error code.
//
// Every routine that can fail takes the caller's CallSite as its last,
// defaulted argument: the report names the unit and the place of the call
// that failed, not a place inside this layer.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/host.h"

namespace textio {

using Text = std::string;

// The place of a call: the calling source file and line, taken where the
// routine with the defaulted CallSite argument is called.
class CallSite {
 public:
  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) noexcept {
    return CallSite(file, line);
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }

 private:
  constexpr CallSite(const char* file, unsigned line) noexcept : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};

inline constexpr std::size_t kMaxText = 32767;

// ---------------------------------------------------------------- fatal errors

// The error numbers the system raises, with the texts MessageText gives.
namespace err = host::dos;

// What Fail throws. Main catches it, and Terminate one raised while it
// closes the channels.
struct FatalError {
  int number = 0;        // 1..255
  std::string message;   // "File not found", "Out of stack space", ...
  std::string unit;      // 8 characters: "QELT0729", "DOSKIT  ", "QUICKSTR", "SEARCH  "
  std::uint16_t segment = 0;  // the location of the failing call:
  std::uint16_t offset = 0;   // stable from run to run, distinct per call site
  // What failed, for the line on standard error: a file as its name was given
  // (with the host path it resolved to when that differs), or a place in the
  // configuration ("QELT.CFG:12"); empty when the failure concerns no file.
  std::string subject;
  // Why, where the number alone would leave the sysop guessing ("the file is
  // read-only"); empty otherwise.
  std::string detail;
  // Further lines for standard error and the log, behind the error's line:
  // what the configuration says of the thing that failed (ErrorNotes).
  std::vector<std::string> notes;
  // An interrupt (SIGINT, SIGTERM, SIGHUP) that ended the run; 0 otherwise.
  int signal = 0;
};

// What a fatal error raised while it is alive is about. The outermost one
// wins: the configuration reader names the line of its entry, which says more
// than the name of the file the field was read from. The text must outlive
// the object.
class ErrorSubject {
 public:
  explicit ErrorSubject(std::string_view text);
  ~ErrorSubject();
  ErrorSubject(const ErrorSubject&) = delete;
  ErrorSubject& operator=(const ErrorSubject&) = delete;

 private:
  bool owner_ = false;
};

// What a fatal error raised while it is alive adds on lines of its own
// behind its line on standard error and in the log: the configuration line
// that set the path that failed, and what the reader warned about that line.
// Notes of several live objects come in the order they were made. Notes
// `about` a name go only with an error whose subject is that name (or the
// name and the host path it resolved to).
class ErrorNotes {
 public:
  explicit ErrorNotes(std::vector<std::string> lines, std::string_view about = {});
  ~ErrorNotes();
  ErrorNotes(const ErrorNotes&) = delete;
  ErrorNotes& operator=(const ErrorNotes&) = delete;

 private:
  std::size_t count_;
};

// Ends the run, as a fatal error without a report on the console, when an
// interrupt has arrived. Every channel operation looks, and so does every
// loop that can run long without one.
void StopIfInterrupted(CallSite site = CallSite::current());

// Raises the fatal error `number`; never returns.
[[noreturn]] void Fail(int number, CallSite site = CallSite::current());
// The same, with the reason the line on standard error gives after the
// message; an empty reason gives none.
[[noreturn]] void Fail(int number, std::string_view detail, CallSite site = CallSite::current());

// The message of an error number; "Unprintable error" for a number without one.
std::string MessageText(int number);

// "<message> in module <unit> at address SSSS:OOOO", without line ends.
std::string ReportLine(const FatalError& error);

// The line on standard error: "qelt: <subject>: <message>" ("qelt: <message>"
// without a subject; "qelt: interrupted by SIGTERM" for an interrupt), and
// ": <detail>" behind it when the error has one.
std::string ErrorLineOf(const FatalError& error);

// Shows a fatal error on the console: a line end, the report line, a line end;
// writes its line on standard error and into the run's log. An interrupt shows
// nothing on the console. Records the error, so that Terminate prompts for a
// key (not after an interrupt).
void ReportFatal(const FatalError& error);

// The end of every run: CloseAll, then, after a fatal error and only when
// standard input and output are both terminals, the key prompt; finally the
// console's last row. Returns the exit status: 0 for an orderly end, 1 after a
// fatal error, 128 plus the signal's number after an interrupt.
int Terminate();

// ------------------------------------------------------------ text operations

// Byte order of unsigned codes; the shorter text is smaller when one is the
// beginning of the other. Returns <0, 0 or >0. Inline: every sort and
// binary search of the run compares through it.
inline int Compare(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  if (common > 0) {
    const int c = std::memcmp(a.data(), b.data(), common);  // memcmp compares unsigned bytes
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The letters a to z made capitals; nothing else changes.
Text Capitals(std::string_view s);
// The first n characters (n >= 0; n past the length gives the whole text).
Text Left(std::string_view s, long n, CallSite site = CallSite::current());
// From position p (from 1) to the end; p past the length gives "".
Text Mid(std::string_view s, long p, CallSite site = CallSite::current());
// From position p (from 1) for n characters, stopping at the end.
Text Mid(std::string_view s, long p, long n, CallSite site = CallSite::current());
// Position (from 1) of the first b in a at or after p, or 0.
long Instr(long p, std::string_view a, std::string_view b, CallSite site = CallSite::current());
// The character with code 0..255.
Text Chr(long code, CallSite site = CallSite::current());
// n blanks (n >= 0).
Text Blanks(long n, CallSite site = CallSite::current());
// The text without its leading blanks (code 32 only).
Text TrimLeading(std::string_view s);
// 16- and 32-bit signed numbers from the first 2 or 4 bytes, least
// significant first.
std::int16_t Word16(std::string_view s, CallSite site = CallSite::current());
std::int32_t Word32(std::string_view s, CallSite site = CallSite::current());
// a + b; fails when the result would be longer than 32767 characters.
Text Join(std::string_view a, std::string_view b, CallSite site = CallSite::current());
// to += more, with the same check.
void AppendTo(Text& to, std::string_view more, CallSite site = CallSite::current());

// ------------------------------------------------------------------- channels

enum class OpenMode { Input = 1, Output = 2, Append = 8 };

// How a file that is written reaches the disk.
//  Plain: as it is written, through the channel buffer.
//  WholeOrNothing: the file changes only when the channel is closed with
//    CloseChannel and everything reached the disk. The text goes to a
//    temporary file beside the target, which is synced and renamed over the
//    target on close (the target's name as stored on disk and its
//    permissions kept); for Append that file starts with the old text and
//    ends with its kept tail. A reader or a crash sees the old file or the
//    new one whole. CloseAll, which runs on the fatal path, discards such a
//    channel's work, so after a failure the file is as it was and no
//    temporary file remains.
enum class Safety { Plain, WholeOrNothing };

// What an Input open takes: a regular file only (a catalogue), or also a pipe
// or a device (the configuration, which may come from a pipe). Output and
// Append take regular files only. Anything else of the name is "Path/File
// access error" (75), found without waiting on it.
using host::Accept;

// The smallest channel number of 1 or more that no open channel uses.
int FreeChannel();
// Opens the DOS-style name (directory path joined with a file name, `\` or `/`
// separating) on the channel.
void OpenText(std::string_view name, OpenMode mode, int channel, Safety safety = Safety::Plain,
              Accept accept = Accept::RegularFile, CallSite site = CallSite::current());
// For a dry run, which opens nothing for writing: fails as OpenText would
// when it opened the name with this mode and safety (a missing directory, a
// read-only file, a file or directory that may not be written), without
// opening, creating or changing anything.
void CheckWritable(std::string_view name, OpenMode mode, Safety safety = Safety::Plain,
                   CallSite site = CallSite::current());
// Fails as an open for writing would when the name is a read-only file (its
// mode has no write bit): for a run that looks at every file it will write
// before it changes any.
void CheckNotReadOnly(std::string_view name, CallSite site = CallSite::current());
// The next field by the field rules; consumes the delimiter behind it. A
// quoted field that the end of the text meets before its closing quote is
// "Input past end of file".
Text ReadField(int channel, CallSite site = CallSite::current());
// For an Input channel that nothing was read from yet: passes over a UTF-8
// byte-order mark (EF BB BF) at the start of the file, which an editor may
// put there unseen. True when there was one.
bool SkipByteOrderMark(int channel, CallSite site = CallSite::current());
// For an Input channel: the line ends inside the quotes of the last field
// read (0 for a field without quotes, or one that closed on its own line).
long LineEndsInQuotes(int channel, CallSite site = CallSite::current());
// The rest of the current line; consumes its line end.
Text ReadLine(int channel, CallSite site = CallSite::current());
// True when the next read would meet the end of the text.
bool AtEnd(int channel, CallSite site = CallSite::current());
// The tail of an Input channel's file: the bytes from the Ctrl-Z that ended
// its text to the end of the file, Ctrl-Z first; empty when no Ctrl-Z ended
// it. What is left of the text is passed over first.
std::string ReadTail(int channel, CallSite site = CallSite::current());
// True when a tail holds nothing but Ctrl-Z, NUL, CR, LF, tab and blank: the
// padding an editor or a transfer left, not text of the file. A rewrite or an
// append drops such a tail and keeps any other whole.
bool IsPaddingTail(std::string_view tail);
// For an Append channel: true when the text before the place where writing
// starts is empty or ends with a line end (CR or LF). Writing starts where the
// text ends, at the first Ctrl-Z; a tail behind it that is not padding follows
// the new text when the channel is closed.
bool AppendStartsLine(int channel, CallSite site = CallSite::current());
// The error number an Input open of the name (a regular file) would meet
// now, 0 when it would succeed: the file is opened and closed again, and
// nothing is read. For a run that goes on past an area it cannot read.
int InputOpenError(std::string_view name);
// What a DOS-style name stands for on the disk (host::FileIdentity), so that
// two names can be told to be one file; not `known` when the name cannot be
// resolved: its open will tell why.
using host::FileIdentity;
FileIdentity IdentifyFile(std::string_view name);

// From now on every byte put on the open Output or Append channel is also
// appended to *copy (nullptr: no longer), which must outlive the copying: a
// listing that is also packed into an archive keeps its text so.
void CopyWrites(int channel, Text* copy, CallSite site = CallSite::current());
// Writes out the buffer and closes; a number that is not open is ignored.
void CloseChannel(int channel, CallSite site = CallSite::current());
// Closes a channel as CloseChannel does, except that a WholeOrNothing file
// whose new text takes effect is not waited for: its text is written out
// whole here (a failure to write it is raised here), and its sync goes on
// behind the run while the run does other work; the file takes its name at
// the next AwaitCommits, which the next close of a WholeOrNothing channel
// (CloseChannel, CloseInTurn, CloseTogether), ReleaseLocks, an open of a file
// in the same directory, and the closing of the channels at the end of the
// run (CloseAll, on the fatal path too) make first. So files still take their
// names one by one, in the order they were closed, each after its sync. A
// failure of the sync or the rename is raised there as this close would
// have raised it (its place, its subject, the notes alive here).
void CloseInTurn(int channel, CallSite site = CallSite::current());
// Lets the file closed in turn take its name, after waiting for its sync.
void AwaitCommits();
// The same, when that file stands in the directory (a DOS path, as an area
// gives it): for a step about to look at the directory.
void AwaitCommitsIn(std::string_view directory);
// Closes several channels as one: each WholeOrNothing channel's new text is
// first written out and on the disk, and only when all of them are do they
// take their names. A failure before that point leaves every file as it was;
// a failure of a later close or rename puts back the files renamed before
// it, from hidden links to their old texts made before the first rename, so
// that the channels' files are all old or all new.
void CloseTogether(std::initializer_list<int> channels, CallSite site = CallSite::current());
// For an Input channel: the number of the line (from 1) that the next read
// starts on. A line ends at CR LF, a lone CR or a lone LF.
long LineNumber(int channel, CallSite site = CallSite::current());
// For an Input channel: true when the last ReadField ended at a line end (or
// at the end of the text), false when at a comma.
bool FieldEndedLine(int channel, CallSite site = CallSite::current());
// Closes every open channel. A failure while closing one is reported on a
// console line of its own (and recorded as the run's fatal error) when it is
// the run's first; after a fatal error closing is silent. The other channels
// are still closed. WholeOrNothing channels still open are discarded.
void CloseAll(CallSite site = CallSite::current());

// ---------------------------------------------------------------- run locks

// Takes this run's locks on the files it will write, named the DOS way, all
// of them before it changes any, in one order for every run, so that two runs
// never wait for each other in a circle. A lock is the directory's that holds
// the file, one for all the files of a directory. While another run holds
// one, a line on standard error says so and the run waits, up to
// wait_seconds; then it ends with "Permission denied" about that file, having
// changed nothing; the error's detail says that the wait ran out, and which
// run holds the lock when the host tells. A lock that cannot be taken for any
// other reason ends the run with that error about the file. Once all are
// held, each file's temporary files that a killed run left beside it are
// removed. A file whose directory is missing is not locked (its open will
// tell what is wrong).
void LockForWriting(const std::vector<Text>& names, long wait_seconds,
                    CallSite site = CallSite::current());
// True when the process may hold `count` more locks beside its channels (the
// limit of open descriptors is raised for them where the host allows).
bool RoomForLocks(std::size_t count);
// How many locks the run holds.
std::size_t LocksHeld();
// Gives back the locks taken after the first `keep` (the end of the process
// gives back all of them).
void ReleaseLocks(std::size_t keep = 0);

// ------------------------------------------------------------ formatted output

inline constexpr int kConsole = 0;

// A value for a template field: a text, an integer or a single-precision number.
using Value = std::variant<std::string_view, std::int64_t, float>;

// The text, unchanged (console: the fit rule applies).
void WriteText(int target, std::string_view text, CallSite site = CallSite::current());
// The plain number form: sign position, digits, one blank.
void WriteNumber(int target, std::int64_t n, CallSite site = CallSite::current());
// Moves to column n (from 1) with blanks; a line already past it is ended.
void TabStop(int target, int n, CallSite site = CallSite::current());
// The values formatted by the template rules.
void WriteTemplate(int target, std::string_view tmpl, std::initializer_list<Value> values,
                   CallSite site = CallSite::current());
// CR LF on a file channel; on the console, the next row.
void EndLine(int target, CallSite site = CallSite::current());
// One line of a file channel: the pieces one after another, then CR LF,
// each copied straight into the channel's buffer (a line put together of
// fields needs no text of its own). The same bytes as WriteText of each
// piece and EndLine.
void WriteLine(int channel, std::initializer_list<std::string_view> pieces,
               CallSite site = CallSite::current());

// Single template fields appended to a text, for a line of fixed fields that
// is built once and written whole: the bytes WriteTemplate writes for a text
// field of `width` characters (a backslash, width - 2 blanks, a backslash),
// and for a number field of `positions` number signs without a point.
void AppendTextField(Text& to, std::string_view text, int width);
void AppendNumberField(Text& to, std::int64_t n, int positions);
// The same forms appended to a text, for a line that is built whole before
// it is written (no length limit, as on a channel).
void AppendNumber(Text& to, std::int64_t n);
void AppendTemplate(Text& to, std::string_view tmpl, std::initializer_list<Value> values,
                    CallSite site = CallSite::current());

// The console.
void ClearScreen();
// The cursor column 1..80; 1 when the cursor stands past the right edge.
int CurrentColumn();
// Moves the cursor to column col (1..80) of its row.
void MoveToColumn(int col, CallSite site = CallSite::current());
// The bell: byte 7 on standard output, at once.
void Beep();

// One line of a report on standard output, past the console (which a dry
// run silences).
void WriteReportLine(std::string_view text);

// True when two DOS names name one file by the already-open check, so that
// opening the second for writing while the first is open would fail.
bool NamesOneFile(std::string_view a, std::string_view b);

// The whole bytes of a file named the DOS way, Ctrl-Z and all.
Text FileBytes(std::string_view name, CallSite site = CallSite::current());

// The clock, in local time.
Text DateText();      // mm-dd-yyyy
Text TimeText();      // hh:mm:ss, rounded to the nearest second
float ClockSeconds(); // seconds since midnight, with hundredths

}  // namespace textio
