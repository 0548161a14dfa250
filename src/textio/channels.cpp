// The channel table: numbered text channels on host files, read by the field
// and line rules and written through a buffer of kBufferSize bytes.

#include <unistd.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/host.h"
#include "textio/channel_buffer.h"
#include "textio/channel_io.h"
#include "textio/fatal_make.h"
#include "textio/textio.h"

namespace textio {
namespace {

constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 255;
constexpr int kEnd = -1;  // what a read gives at the end of the text

constexpr unsigned char kNul = 0;
constexpr unsigned char kLf = 10;
constexpr unsigned char kCr = 13;
constexpr unsigned char kCtrlZ = 26;
constexpr unsigned char kBlank = 32;
constexpr unsigned char kTab = 9;
constexpr unsigned char kQuote = '"';
constexpr unsigned char kComma = ',';

// Append finds where writing starts among the last bytes of the file.
constexpr std::int64_t kAppendScan = 128;

struct Channel {
  OpenMode mode = OpenMode::Input;
  Safety safety = Safety::Plain;
  host::FileHandle handle;
  std::string fullName;  // absolute, a to z folded: the already-open check
  std::string hostPath;  // the file as the host names it
  std::string tempPath;  // WholeOrNothing Output: the file written instead
  std::string subject;   // the name as given, and the host path when it differs

  // Input: bytes held and the next one. Output: bytes waiting (count).
  char buffer[internal::kBufferSize];
  std::size_t count = 0;
  std::size_t position = 0;
  bool moreData = false;
  long lineEnds = 0;           // Input: line ends read so far
  bool fieldEndedLine = false;  // Input: the last field ended at a line end

  std::uint8_t column = 0;  // wraps from 255 to 0
  int writeError = 0;       // set once a write failed: nothing more is written

  // Append: where writing started, and what was there before.
  std::int64_t writeStart = 0;
  std::int64_t originalSize = 0;
  std::string overwritten;   // the old bytes from writeStart to originalSize
  bool keepBehind = false;   // they follow the new text (a Ctrl-Z ends the text early)
  std::int64_t written = 0;  // bytes put on the channel
  bool created = false;      // the open created the file
  bool startsLine = true;
};

std::array<std::unique_ptr<Channel>, kLastChannel + 1> table;

bool InRange(int channel) { return channel >= kFirstChannel && channel <= kLastChannel; }

Channel& OpenChannel(int channel, const CallSite& site) {
  if (!InRange(channel) || !table[channel]) Fail(err::kBadFileNameOrNumber, site);
  return *table[channel];
}

Channel& InputChannel(int channel, const CallSite& site) {
  Channel& ch = OpenChannel(channel, site);
  if (ch.mode != OpenMode::Input) Fail(err::kInputPastEnd, site);
  return ch;
}

Channel& WriteChannel(int channel, const CallSite& site) {
  Channel& ch = OpenChannel(channel, site);
  if (ch.mode == OpenMode::Input) Fail(err::kBadFileMode, site);
  return ch;
}

std::string Folded(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// The name the already-open check compares: the host path made absolute,
// through the real place of its directory, with a to z folded.
std::string FullName(const std::string& host_path) {
  auto slash = host_path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : host_path.substr(0, slash + 1);
  std::string last = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  std::string full;
  if (char* real = ::realpath(dir.c_str(), nullptr)) {
    full = real;
    std::free(real);
  } else if (!dir.empty() && dir[0] == '/') {
    full = dir;
  } else {
    char cwd[PATH_MAX];
    full = ::getcwd(cwd, sizeof cwd) ? cwd : "";
    full += '/';
    full += dir;
  }
  if (full.empty() || full.back() != '/') full += '/';
  return Folded(full + last);
}

// ------------------------------------------------------------------ writing

// Writes the waiting bytes out. A failure drops them and marks the channel,
// so that no further write to it is tried; the DOS number is returned.
host::DosError Flush(Channel& ch) {
  if (ch.writeError != 0) return ch.writeError;
  if (ch.count == 0) return 0;
  host::DosError error = host::WriteFile(ch.handle, ch.buffer, ch.count);
  ch.count = 0;
  if (error != 0) ch.writeError = error;
  return error;
}

// Puts an Append channel's file back as it was at the open.
host::DosError UndoAppend(Channel& ch) {
  if (ch.written == 0) return 0;  // nothing reached the file
  host::DiscardWrites(ch.handle);
  host::DosError error = host::Truncate(ch.handle, ch.originalSize);
  if (error == 0 && !ch.overwritten.empty()) {
    error = host::SeekTo(ch.handle, ch.writeStart);
    if (error == 0) {
      error = host::WriteFile(ch.handle, ch.overwritten.data(), ch.overwritten.size());
    }
  }
  if (error == 0) error = host::SyncFile(ch.handle);
  return error;
}

// An Append channel's new text ends the file: old bytes behind the Ctrl-Z
// it overwrote, which were no text, do not become text behind it. When the
// Ctrl-Z stood further back, the bytes from it on follow the new text again:
// the new text goes at the end of the text, and nothing of the file is lost.
host::DosError CutBehindAppend(Channel& ch) {
  if (ch.mode != OpenMode::Append || ch.written == 0) return 0;
  if (ch.keepBehind) return host::WriteFile(ch.handle, ch.overwritten.data(), ch.overwritten.size());
  std::int64_t end = ch.writeStart + ch.written;
  return end < ch.originalSize ? host::Truncate(ch.handle, end) : 0;
}

// The position of the first Ctrl-Z before `limit`, or -1; the file position
// is left anywhere.
std::int64_t FirstCtrlZBefore(host::FileHandle handle, std::int64_t limit, host::DosError& error) {
  error = host::SeekTo(handle, 0);
  std::int64_t at = 0;
  char block[internal::kBufferSize];
  while (error == 0 && at < limit) {
    std::size_t got = 0;
    error = host::ReadFile(handle, block, sizeof block, got);
    if (error != 0 || got == 0) break;
    const void* z = std::memchr(block, kCtrlZ, got);
    if (z != nullptr) {
      std::int64_t found = at + (static_cast<const char*>(z) - block);
      return found < limit ? found : -1;
    }
    at += static_cast<std::int64_t>(got);
  }
  return -1;
}

// Finishes a channel and frees its number. `keep` true: writes it out and
// closes it (a WholeOrNothing channel whose finishing fails is undone).
// `keep` false: a WholeOrNothing channel's work is discarded. Returns the
// first failure not yet reported.
host::DosError Finish(int channel, bool keep) {
  std::unique_ptr<Channel> owned = std::move(table[channel]);
  Channel& ch = *owned;
  // A failed write was raised when it failed; it is not reported again.
  const bool reported = ch.writeError != 0;
  host::DosError error = 0;
  auto note = [&error](host::DosError e) {
    if (error == 0) error = e;
  };

  if (ch.mode == OpenMode::Input) {
    note(host::CloseFile(ch.handle));
  } else if (ch.safety == Safety::Plain) {
    if (!reported) {
      note(Flush(ch));
      if (error == 0) note(CutBehindAppend(ch));
    }
    note(host::CloseFile(ch.handle));
  } else {
    if (keep) {
      note(Flush(ch));
      if (error == 0) note(CutBehindAppend(ch));
      // A replacing file reaches the disk before it takes the old one's
      // name, so that after a crash the name holds one of the two whole; an
      // append needs only to have been written before it is judged.
      if (error == 0) {
        note(ch.mode == OpenMode::Output ? host::SyncFile(ch.handle) : host::FlushFile(ch.handle));
      }
    }
    if (ch.mode == OpenMode::Output) {
      if (!keep) host::DiscardWrites(ch.handle);
      note(host::CloseFile(ch.handle));
      if (keep && error == 0) note(host::ReplaceWith(ch.tempPath, ch.hostPath));
      if (!keep || error != 0) host::RemoveFile(ch.tempPath);
    } else {
      bool undo = !keep || error != 0;
      if (undo) note(UndoAppend(ch));
      note(host::CloseFile(ch.handle));
      if (undo && ch.created) host::RemoveFile(ch.hostPath);
    }
  }
  return error;
}

// ------------------------------------------------------------------ reading

// The next byte of the text, or kEnd. The byte just delivered can be put
// back (Unread), since it is still in the buffer.
int NextChar(Channel& ch, const CallSite& site) {
  if (!ch.moreData) return kEnd;
  if (ch.position == ch.count) {
    std::size_t got = 0;
    host::DosError error = host::ReadFile(ch.handle, ch.buffer, internal::kBufferSize, got);
    if (error != 0) Fail(error, site);
    ch.count = got;
    ch.position = 0;
    if (got == 0) {
      ch.moreData = false;
      return kEnd;
    }
  }
  unsigned char c = static_cast<unsigned char>(ch.buffer[ch.position]);
  if (c == kCtrlZ) {
    ch.moreData = false;  // the position stays on it: nothing behind is read
    return kEnd;
  }
  ++ch.position;
  return c;
}

void Unread(Channel& ch) { --ch.position; }

// After a CR: an LF directly behind it belongs to the same line end; any
// other character is the next one to read.
void ConsumeLfAfterCr(Channel& ch, const CallSite& site) {
  int c = NextChar(ch, site);
  if (c != kEnd && c != kLf) Unread(ch);
}

// The bytes that line reading cannot simply collect: line ends, the NUL it
// drops and the Ctrl-Z that ends the text.
bool IsSpecialInLine(unsigned char c) { return c == kCr || c == kLf || c == kNul || c == kCtrlZ; }

void Collect(Text& text, int c, const CallSite& site) {
  if (text.size() == kMaxText) Fail(err::kIllegalFunctionCall, site);
  text.push_back(static_cast<char>(c));
}

// A quoted field that the end of the text meets before its closing quote has
// swallowed everything behind its opening quote: that is the end of the file
// reached inside an entry, not a value to be used.
Text QuotedField(Channel& ch, const CallSite& site) {
  Text value;
  int c = NextChar(ch, site);
  int before = 0;
  for (; c != kEnd && c != kQuote; c = NextChar(ch, site)) {
    // The line ends collected inside the quotes count as lines all the same.
    if (c == kCr || (c == kLf && before != kCr)) ++ch.lineEnds;
    before = c;
    if (c != kNul) Collect(value, c, site);
  }
  if (c == kEnd) Fail(err::kInputPastEnd, site);
  // Behind the closing quote: blanks, then the field's delimiter.
  c = NextChar(ch, site);
  while (c == kBlank) c = NextChar(ch, site);
  ch.fieldEndedLine = c != kComma;
  if (c == kCr) {
    ++ch.lineEnds;
    ConsumeLfAfterCr(ch, site);
  } else if (c == kLf) {
    ++ch.lineEnds;
  } else if (c != kEnd && c != kComma) {
    Unread(ch);  // it begins the next field
    ch.fieldEndedLine = false;
  }
  return value;
}

Text UnquotedField(Channel& ch, int c, const CallSite& site) {
  Text value;
  for (; c != kEnd; c = NextChar(ch, site)) {
    if (c == kComma) break;
    if (c == kLf) {
      ++ch.lineEnds;
      break;
    }
    if (c == kCr) {
      ++ch.lineEnds;
      ConsumeLfAfterCr(ch, site);
      break;
    }
    if (c != kNul) Collect(value, c, site);
  }
  ch.fieldEndedLine = c != kComma;
  std::size_t first = 0;
  while (first < value.size() && (value[first] == kBlank || value[first] == kTab)) ++first;
  std::size_t last = value.size();
  while (last > first && value[last - 1] == kBlank) --last;
  return value.substr(first, last - first);
}

}  // namespace

namespace internal {

// The count of characters of code 32 and above, eight at a time: in each byte
// the low seven bits plus 60h reach the top bit exactly when they are 20h or
// more (no carry leaves the byte), and a byte with the top bit set is 80h or
// more anyway.
static std::size_t CountPrintable(std::string_view bytes) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kLift = 0x6060606060606060ull;
  constexpr std::uint64_t kTop = 0x8080808080808080ull;
  std::size_t count = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t x;
    std::memcpy(&x, bytes.data() + i, 8);
    // One bit at the top of each byte that counts; the multiplication adds
    // the eight of them up in the highest byte.
    const std::uint64_t marks = ((((x & kLow7) + kLift) | x) & kTop) >> 7;
    count += static_cast<std::size_t>((marks * 0x0101010101010101ull) >> 56);
  }
  for (; i < bytes.size(); ++i) count += static_cast<unsigned char>(bytes[i]) >= kBlank ? 1 : 0;
  return count;
}

void PutBytes(int channel, std::string_view bytes, const CallSite& site) {
  StopIfInterrupted(site);
  Channel& ch = WriteChannel(channel, site);
  const ErrorSubject about(ch.subject);
  if (ch.writeError != 0) Fail(ch.writeError, site);
  ch.written += static_cast<std::int64_t>(bytes.size());
  // The column counts the characters of code 32 and above behind the last CR.
  std::string_view counted = bytes;
  const void* cr = bytes.empty() ? nullptr : ::memrchr(bytes.data(), kCr, bytes.size());
  if (cr != nullptr) {
    ch.column = 0;
    counted.remove_prefix(static_cast<std::size_t>(static_cast<const char*>(cr) - bytes.data()) + 1);
  }
  ch.column = static_cast<std::uint8_t>(ch.column + CountPrintable(counted));
  while (!bytes.empty()) {
    std::size_t room = kBufferSize - ch.count;
    std::size_t n = bytes.size() < room ? bytes.size() : room;
    std::memcpy(ch.buffer + ch.count, bytes.data(), n);
    ch.count += n;
    bytes.remove_prefix(n);
    if (ch.count == kBufferSize) {
      host::DosError error = Flush(ch);
      if (error != 0) Fail(error, site);
    }
  }
}

int ChannelColumn(int channel, const CallSite& site) { return WriteChannel(channel, site).column; }

}  // namespace internal

int FreeChannel() {
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    if (!table[channel]) return channel;
  }
  return kLastChannel + 1;  // none free: opening it fails with 52
}

void OpenText(std::string_view name, OpenMode mode, int channel, Safety safety, CallSite site) {
  StopIfInterrupted(site);
  // What a failure names: the name as given, and the host path it resolved
  // to when that differs.
  const bool valid = !name.empty() && host::IsValidDosName(name);
  host::ResolvedPath path;
  if (valid) path = host::ResolvePath(name);
  std::string subject(name);
  if (valid && path.error == 0 && path.host_path != name) {
    subject += " (";
    subject += path.host_path;
    subject += ')';
  }
  const ErrorSubject about(subject);
  if (!InRange(channel)) Fail(err::kBadFileNameOrNumber, site);
  if (table[channel]) Fail(err::kFileAlreadyOpen, site);
  if (name.empty()) Fail(err::kBadFileNameOrNumber, site);
  if (!valid) Fail(err::kBadFileName, site);
  if (path.error != 0) Fail(path.error, site);

  auto ch = std::make_unique<Channel>();
  ch->subject = subject;
  ch->mode = mode;
  ch->safety = mode == OpenMode::Input ? Safety::Plain : safety;
  // A device or a pipe (a listing sent to /dev/null or to a reader) has no
  // old text to keep and cannot be replaced: it is written as it stands.
  if (mode == OpenMode::Output && path.exists && host::IsDeviceOrPipe(path.host_path)) {
    ch->safety = Safety::Plain;
  }
  ch->hostPath = path.host_path;
  ch->fullName = FullName(path.host_path);
  ch->created = !path.exists;
  if (mode != OpenMode::Input) {
    for (const auto& other : table) {
      if (other && other->fullName == ch->fullName) Fail(err::kFileAlreadyOpen, site);
    }
  }

  host::DosError error = 0;
  switch (mode) {
    case OpenMode::Input:
      error = host::OpenForInput(ch->hostPath, ch->handle);
      ch->moreData = true;
      break;
    case OpenMode::Output:
      if (ch->safety == Safety::WholeOrNothing) {
        // The file renamed over is the real one, when the name is a link.
        if (path.exists) {
          if (char* real = ::realpath(ch->hostPath.c_str(), nullptr)) {
            ch->hostPath = real;
            std::free(real);
          }
        }
        error = host::OpenTemporaryBeside(ch->hostPath, ch->handle, ch->tempPath);
      } else {
        error = host::OpenForOutput(ch->hostPath, ch->handle);
      }
      break;
    case OpenMode::Append:
      error = host::OpenForAppend(ch->hostPath, ch->handle);
      break;
  }
  if (error != 0) Fail(error, site);

  if (mode == OpenMode::Append) {
    // Writing starts at the first Ctrl-Z among the last kAppendScan bytes,
    // or at the end. One byte more is read to see how the text before ends.
    auto fail = [&](host::DosError e) {
      host::CloseFile(ch->handle);
      Fail(e, site);
    };
    std::int64_t size = 0;
    if ((error = host::FileSize(ch->handle, size)) != 0) fail(error);
    std::int64_t scanFrom = size > kAppendScan ? size - kAppendScan : 0;
    std::int64_t readFrom = scanFrom > 0 ? scanFrom - 1 : 0;
    char tail[kAppendScan + 1];
    std::size_t got = 0;
    if ((error = host::SeekTo(ch->handle, readFrom)) != 0) fail(error);
    while (readFrom + static_cast<std::int64_t>(got) < size) {
      std::size_t more = 0;
      error = host::ReadFile(ch->handle, tail + got, sizeof tail - got, more);
      if (error != 0) fail(error);
      if (more == 0) break;
      got += more;
    }
    std::size_t start = got;
    for (std::size_t i = static_cast<std::size_t>(scanFrom - readFrom); i < got; ++i) {
      if (static_cast<unsigned char>(tail[i]) == kCtrlZ) {
        start = i;
        break;
      }
    }
    ch->originalSize = size;
    ch->writeStart = readFrom + static_cast<std::int64_t>(start);
    ch->overwritten.assign(tail + start, got - start);
    ch->startsLine = ch->writeStart == 0 || tail[start - 1] == kCr || tail[start - 1] == kLf;
    // A Ctrl-Z further back ends the text there: new text written behind it
    // would never be read. It goes in front of that Ctrl-Z instead, and what
    // lay from the Ctrl-Z on follows it.
    const std::int64_t early = FirstCtrlZBefore(ch->handle, scanFrom, error);
    if (error != 0) fail(error);
    if (early >= 0) {
      ch->writeStart = early;
      ch->keepBehind = true;
      ch->overwritten.resize(static_cast<std::size_t>(size - early));
      char before = 0;
      if ((error = host::SeekTo(ch->handle, early > 0 ? early - 1 : 0)) != 0) fail(error);
      std::size_t filled = 0;
      if (early > 0) {
        std::size_t one = 0;
        if ((error = host::ReadFile(ch->handle, &before, 1, one)) != 0) fail(error);
      }
      while (filled < ch->overwritten.size()) {
        std::size_t more = 0;
        error = host::ReadFile(ch->handle, ch->overwritten.data() + filled,
                               ch->overwritten.size() - filled, more);
        if (error != 0) fail(error);
        if (more == 0) break;
        filled += more;
      }
      ch->overwritten.resize(filled);
      ch->startsLine = early == 0 || before == kCr || before == kLf;
    }
    if ((error = host::SeekTo(ch->handle, ch->writeStart)) != 0) fail(error);
  }
  table[channel] = std::move(ch);
}

Text ReadField(int channel, CallSite site) {
  StopIfInterrupted(site);
  Channel& ch = InputChannel(channel, site);
  const ErrorSubject about(ch.subject);
  int c = NextChar(ch, site);
  while (c == kBlank) c = NextChar(ch, site);
  if (c == kEnd) Fail(err::kInputPastEnd, site);
  if (c == kQuote) return QuotedField(ch, site);
  return UnquotedField(ch, c, site);
}

Text ReadLine(int channel, CallSite site) {
  StopIfInterrupted(site);
  Channel& ch = InputChannel(channel, site);
  const ErrorSubject about(ch.subject);
  int c = NextChar(ch, site);
  if (c == kEnd) Fail(err::kInputPastEnd, site);
  Text line;
  for (; c != kEnd; c = NextChar(ch, site)) {
    if (c == kLf) {
      ++ch.lineEnds;
      break;
    }
    if (c == kCr) {
      ++ch.lineEnds;
      ConsumeLfAfterCr(ch, site);
      break;
    }
    if (c != kNul) Collect(line, c, site);
    // The ordinary characters that follow in the buffer are taken as one run.
    std::size_t run = ch.position;
    while (run < ch.count && !IsSpecialInLine(static_cast<unsigned char>(ch.buffer[run]))) ++run;
    if (run > ch.position) {
      if (line.size() + (run - ch.position) > kMaxText) Fail(err::kIllegalFunctionCall, site);
      line.append(ch.buffer + ch.position, run - ch.position);
      ch.position = run;
    }
  }
  return line;
}

bool AtEnd(int channel, CallSite site) {
  Channel& ch = OpenChannel(channel, site);
  const ErrorSubject about(ch.subject);
  if (ch.mode != OpenMode::Input) Fail(err::kBadFileMode, site);
  if (NextChar(ch, site) == kEnd) return true;
  Unread(ch);
  return false;
}

bool AppendStartsLine(int channel, CallSite site) {
  Channel& ch = OpenChannel(channel, site);
  if (ch.mode != OpenMode::Append) Fail(err::kBadFileMode, site);
  return ch.startsLine;
}

void CloseChannel(int channel, CallSite site) {
  if (!InRange(channel) || !table[channel]) return;
  // A file whose new text is to take its place is given up on an interrupt
  // that came before; one that came later finds it whole.
  if (table[channel]->safety == Safety::WholeOrNothing) StopIfInterrupted(site);
  const std::string subject = table[channel]->subject;
  const ErrorSubject about(subject);
  host::DosError error = Finish(channel, true);
  if (error != 0) Fail(error, site);
}

void CloseTogether(std::initializer_list<int> channels, CallSite site) {
  // First every new text written out and on the disk; any failure (or an
  // interrupt) before all of them are leaves every file as it was, since
  // the fatal path discards the channels still open.
  for (int channel : channels) {
    if (!InRange(channel) || !table[channel]) continue;
    Channel& ch = *table[channel];
    if (ch.safety != Safety::WholeOrNothing || ch.mode != OpenMode::Output) continue;
    StopIfInterrupted(site);
    const ErrorSubject about(ch.subject);
    host::DosError error = Flush(ch);
    if (error == 0) error = host::SyncFile(ch.handle);
    if (error != 0) Fail(error, site);
  }
  // Then each takes its name, also when an interrupt comes in between: the
  // files change together.
  for (int channel : channels) {
    if (!InRange(channel) || !table[channel]) continue;
    const std::string subject = table[channel]->subject;
    const ErrorSubject about(subject);
    host::DosError error = Finish(channel, true);
    if (error != 0) Fail(error, site);
  }
}

long LineNumber(int channel, CallSite site) { return InputChannel(channel, site).lineEnds + 1; }

bool FieldEndedLine(int channel, CallSite site) {
  return InputChannel(channel, site).fieldEndedLine;
}

Text FileBytes(std::string_view name, CallSite site) {
  const int channel = FreeChannel();
  OpenText(name, OpenMode::Input, channel, Safety::Plain, site);
  Channel& ch = *table[channel];
  const std::string subject = ch.subject;  // the channel goes before the scope
  const ErrorSubject about(subject);
  Text bytes;
  char block[internal::kBufferSize];
  for (;;) {
    std::size_t got = 0;
    host::DosError error = host::ReadFile(ch.handle, block, sizeof block, got);
    if (error != 0) Fail(error, site);
    if (got == 0) break;
    bytes.append(block, got);
  }
  CloseChannel(channel, site);
  return bytes;
}

void CloseAll(CallSite site) {
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    if (!table[channel]) continue;
    const std::string subject = table[channel]->subject;
    host::DosError error = Finish(channel, table[channel]->safety == Safety::Plain);
    if (error != 0) ReportFatal(internal::MakeFatal(error, site, subject));
  }
}

}  // namespace textio
