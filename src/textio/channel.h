#pragma once
// Private to textio: one channel of the channel table, in one part per role,
// and what the channel table and the starting and finishing of the written
// files (whole_or_nothing.cpp) give each other.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/host.h"
#include "textio/channel_buffer.h"
#include "textio/textio.h"

namespace textio::internal {

inline constexpr unsigned char kLf = 10;
inline constexpr unsigned char kCr = 13;
inline constexpr unsigned char kCtrlZ = 26;

// How a channel is finished.
enum class Ending {
  // Written out and closed; a WholeOrNothing channel whose finishing fails
  // is undone.
  Close,
  // A WholeOrNothing channel's work is given up (the fatal path); any other
  // channel is closed as by Close.
  Discard,
};

struct Channel {
  OpenMode mode = OpenMode::Input;
  Safety safety = Safety::Plain;
  host::FileHandle handle;
  std::string fullName;  // absolute, a to z folded: the already-open check
  std::string hostPath;  // the file as the host names it
  std::string subject;   // the name as given, and the host path when it differs

  // The buffer. Input: the bytes held and the next one; Output and Append:
  // the bytes waiting to be written (count).
  struct Buffer {
    char bytes[kBufferSize];
    std::size_t count = 0;
    std::size_t position = 0;
    bool moreData = false;      // Input: the text has not ended yet
    bool endedAtCtrlZ = false;  // Input: the text ended at a Ctrl-Z, at `position`
  } buf;

  // Input: the lines read so far, for the line number of a notice.
  struct Lines {
    long ends = 0;              // line ends read
    bool fieldEnded = false;    // the last field ended at a line end
    long inQuotes = 0;          // line ends inside the last field's quotes
  } lines;

  // Output and Append: the writing.
  struct Writing {
    // The column as it stands behind the first `counted` waiting bytes: the
    // bytes are counted when they leave the buffer or the column is asked
    // for, a block at a time rather than piece by piece.
    std::uint8_t column = 0;   // wraps from 255 to 0
    std::size_t counted = 0;
    int error = 0;             // set once a write failed: nothing more is written
    std::int64_t written = 0;  // bytes put on the channel
    std::string* copy = nullptr;  // also given every byte put, when set
  } out;

  // WholeOrNothing Output and Append: the file written instead, renamed over
  // hostPath when the channel is closed. An append's new file starts with the
  // old text up to where the append writes (its Appending part says where).
  //
  // Over an existing file: while `comparing`, the text put on the channel so
  // far is byte for byte the start of that file, and nothing has been
  // written. The temporary file is made only when the two part; a text that
  // never parts from the file leaves it alone.
  struct Replacing {
    std::string tempPath;
    bool comparing = false;
    host::FileHandle present;  // the file as it stands, read to compare
    std::int64_t matched = 0;  // its bytes found equal so far
    // A failure to make the temporary file is reported where the channel
    // was opened, as when it is made at once.
    std::optional<CallSite> openSite;
    bool failedAtOpen = false;
    std::string refusal;  // what refused the temporary file (WhyRefused)
    bool synced = false;  // on the disk whole (CloseTogether): not synced again
    bool appending = false;  // an Append channel's new file
  } replacing;

  // Append: where writing started, and what was there before.
  struct Appending {
    std::int64_t writeStart = 0;
    std::int64_t originalSize = 0;
    std::string overwritten;  // the old bytes from writeStart to originalSize: the tail
    bool keepBehind = false;  // they follow the new text (the tail is not padding)
    bool created = false;     // the open created the file
    bool startsLine = true;
  } append;
};

// Writes the waiting bytes out. A failure drops them and marks the channel,
// so that no further write to it is tried; the DOS number is returned.
host::DosError Flush(Channel& ch);

// For a channel just opened in plain Append mode: finds where writing starts
// and keeps what lies there, and moves the file position there.
host::DosError StartAppend(Channel& ch);

// For a channel being opened in WholeOrNothing Append mode on hostPath
// (`exists`: a file stands there): finds where writing starts and keeps the
// tail, as StartAppend does, and makes the temporary file beside it holding
// the old text up to there. The channel's file is the temporary one.
host::DosError StartReplacingAppend(Channel& ch, bool exists);

// Adds to `bytes` everything from the file position to the end of the file.
host::DosError ReadToEnd(host::FileHandle handle, std::string& bytes);

// An Append channel's new text stands where the old text ended. A tail behind
// it that is real text follows the new text again, Ctrl-Z first, so nothing
// of the file is lost; a padding tail is cut away (or, in a new file, never
// written). Nothing for any other channel, nor for an append that added
// nothing.
host::DosError CutBehindAppend(Channel& ch);

// For a channel being opened in WholeOrNothing Output mode on hostPath
// (`exists`: a file stands there): an existing file is opened to be compared
// with the new text, any other gets its temporary file at once.
host::DosError StartReplacing(Channel& ch, bool exists, const CallSite& site);

// For a replacing channel still comparing: takes the waiting bytes of the
// buffer. Bytes equal to the file's next ones are only counted; at the first
// that differ the temporary file is made, given the bytes found equal, and
// comparing ends (the caller then writes the buffer out).
host::DosError CompareWaiting(Channel& ch);

// For a replacing channel whose text is all written out: when it is still
// comparing and the file holds more than the text, the two part there.
host::DosError EndComparison(Channel& ch);

// What the line on standard error adds to a refused open for writing of the
// host path: what may not be written, the file or its directory; empty when
// the error is no access error or the host cannot tell.
std::string WhyRefused(host::DosError error, const std::string& host_path, OpenMode mode,
                       Safety safety);

// Finishes a WholeOrNothing channel: it takes effect whole, or the file is
// left as it was; a replacing text equal to the file, or an append that added
// nothing, leaves it alone.
// Returns the first failure.
host::DosError FinishWholeOrNothing(Channel& ch, Ending ending);

// The parts of finishing a WholeOrNothing channel, for a close whose sync
// goes on behind the run (CloseInTurn). EndWriting writes the new text out
// whole (an append's tail behind it); AddsNothing then tells a text that
// leaves the file as it is. TakeName, once the new file is on the disk (or
// with the failure that stopped it, `error`), closes it and renames it over
// the old one, or removes it; it returns the first failure.
host::DosError EndWriting(Channel& ch);
bool AddsNothing(const Channel& ch);
host::DosError TakeName(Channel& ch, host::DosError error);

}  // namespace textio::internal
