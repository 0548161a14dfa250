// The channel table: numbered text channels on host files, read by the field
// and line rules and written through a buffer of kBufferSize bytes.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/host.h"
#include "textio/channel.h"
#include "textio/channel_buffer.h"
#include "textio/channel_io.h"
#include "textio/error_state.h"
#include "textio/fatal_make.h"
#include "textio/textio.h"

namespace textio {
namespace {

constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 255;
constexpr int kEnd = -1;  // what a read gives at the end of the text

using internal::Channel;
using internal::Ending;
using internal::kCr;
using internal::kCtrlZ;
using internal::kLf;

constexpr unsigned char kNul = 0;
// The most bytes one unquoted field is read from, dropped NULs included.
constexpr std::size_t kFieldBytes = 4 * kMaxText;
constexpr unsigned char kBlank = 32;
constexpr unsigned char kTab = 9;
constexpr unsigned char kQuote = '"';
constexpr unsigned char kComma = ',';

// State: the channel table of the process, indexed by channel number.
std::array<std::unique_ptr<Channel>, kLastChannel + 1> table;

bool InRange(int channel) { return channel >= kFirstChannel && channel <= kLastChannel; }

// The table's slot of a channel number in range.
std::unique_ptr<Channel>& Slot(int channel) { return table[static_cast<std::size_t>(channel)]; }

// A WholeOrNothing file closed in turn (CloseInTurn): written out whole, its
// sync going on behind the run; it takes its name at the next AwaitCommits.
struct Commit {
  std::unique_ptr<Channel> channel;
  FatalError report;              // a failure's report: the close's place, subject and notes
  host::FileIdentity directory;   // the directory it stands in
};
// State: the one commit waiting for its sync, if any.
std::optional<Commit> pending;

// The directory of a host path, as the host names it ("." for a bare name).
std::string DirectoryOfHost(const std::string& host_path) {
  const auto slash = host_path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : host_path.substr(0, slash + 1);
}

// Finishes the waiting commit: waits for its sync, and renames the new file
// over the old one; a failure removes the new file and is returned as the
// report the close would have raised.
std::optional<FatalError> FinishPending() {
  if (!pending) return std::nullopt;
  Commit commit = std::move(*pending);
  pending.reset();
  Channel& ch = *commit.channel;
  const host::DosError error = internal::TakeName(ch, host::AwaitSync(ch.handle));
  if (error == 0) return std::nullopt;
  commit.report.number = error;
  commit.report.message = MessageText(error);
  return commit.report;
}

// True when the waiting commit's file stands in that directory.
bool PendingIn(const std::string& host_dir) {
  return pending && pending->directory.SameFileAs(host::IdentifyFile(host_dir));
}

Channel& OpenChannel(int channel, const CallSite& site) {
  if (!InRange(channel) || !Slot(channel)) Fail(err::kBadFileNameOrNumber, site);
  return *Slot(channel);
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
  for (char& c : s) c = host::FoldCase(c);
  return s;
}

// The name the already-open check compares: the host path made absolute,
// through the real place of its directory, with a to z folded.
std::string FullName(const std::string& host_path) {
  auto slash = host_path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : host_path.substr(0, slash + 1);
  std::string last = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  // A relative directory is known by where it stands from the current one,
  // so that a name kept from before a change of directory is never taken
  // for the same name now.
  if (dir.empty() || dir[0] != '/') {
    const std::string current = host::CurrentDirectory();
    dir = current.empty() ? (dir.empty() ? "./" : dir) : current + '/' + dir;
  }
  // The real place of a directory is asked for once per run: every area's
  // catalogue is opened two or three times.
  // State: the real places found so far, by absolute host directory.
  static std::unordered_map<std::string, std::string> real_places;
  std::string full;
  if (auto kept = real_places.find(dir); kept != real_places.end()) {
    full = kept->second;
  } else {
    full = host::RealPath(dir);
    if (!full.empty()) real_places.emplace(dir, full);
  }
  if (full.empty()) full = dir;
  if (full.empty() || full.back() != '/') full += '/';
  return Folded(full + last);
}

// The count of characters of code 32 and above, eight at a time: in each byte
// the low seven bits plus 60h reach the top bit exactly when they are 20h or
// more (no carry leaves the byte), and a byte with the top bit set is 80h or
// more anyway.
std::size_t CountPrintable(const char* bytes, std::size_t size) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kLift = 0x6060606060606060ull;
  constexpr std::uint64_t kTop = 0x8080808080808080ull;
  std::size_t count = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, bytes + i, 8);
    // One bit at the top of each byte that counts; the multiplication adds
    // the eight of them up in the highest byte.
    const std::uint64_t marks = ((((x & kLow7) + kLift) | x) & kTop) >> 7;
    count += static_cast<std::size_t>((marks * 0x0101010101010101ull) >> 56);
  }
  for (; i < size; ++i) count += static_cast<unsigned char>(bytes[i]) >= kBlank ? 1 : 0;
  return count;
}

// Brings the column up to date with the waiting bytes: the characters of
// code 32 and above behind the last CR count.
void CountColumn(Channel& ch) {
  const char* from = ch.buf.bytes + ch.out.counted;
  const std::size_t size = ch.buf.count - ch.out.counted;
  ch.out.counted = ch.buf.count;
  if (size == 0) return;
  if (const void* cr = ::memrchr(from, kCr, size)) {
    const char* behind = static_cast<const char*>(cr) + 1;
    const auto rest = static_cast<std::size_t>(from + size - behind);
    ch.out.column = static_cast<std::uint8_t>(CountPrintable(behind, rest));
    return;
  }
  ch.out.column = static_cast<std::uint8_t>(ch.out.column + CountPrintable(from, size));
}

}  // namespace

host::DosError internal::Flush(Channel& ch) {
  if (ch.out.error != 0) return ch.out.error;
  if (ch.buf.count == 0) return 0;
  CountColumn(ch);
  ch.out.counted = 0;
  if (ch.replacing.comparing) {
    host::DosError error = CompareWaiting(ch);
    if (error != 0) {
      ch.buf.count = 0;
      ch.out.error = error;
      return error;
    }
    if (ch.buf.count == 0) return 0;  // all equal to the file's
  }
  host::DosError error = host::WriteFile(ch.handle, ch.buf.bytes, ch.buf.count);
  ch.buf.count = 0;
  if (error != 0) ch.out.error = error;
  return error;
}

host::DosError internal::ReadToEnd(host::FileHandle handle, std::string& bytes) {
  char block[kBufferSize];
  for (;;) {
    std::size_t got = 0;
    host::DosError error = host::ReadFile(handle, block, sizeof block, got);
    if (error != 0 || got == 0) return error;
    bytes.append(block, got);
  }
}

namespace {

using internal::Flush;

// A failure of a replacing channel's write: one to make the temporary file is
// reported where the channel was opened, with what refused it.
[[noreturn]] void FailWriting(const Channel::Replacing& r, host::DosError error,
                              const CallSite& site) {
  if (r.failedAtOpen && r.openSite) Fail(error, r.refusal, *r.openSite);
  Fail(error, site);
}

// Finishes a channel as `ending` says and frees its number. Returns the
// first failure not yet reported; `site` becomes the open's when that is
// where the failure belongs, and `why` then says what refused it.
host::DosError Finish(int channel, Ending ending, CallSite& site, std::string* why = nullptr) {
  std::unique_ptr<Channel> owned = std::move(Slot(channel));
  Channel& ch = *owned;
  // A failed write was raised when it failed; it is not reported again.
  const bool reported = ch.out.error != 0;
  host::DosError error = 0;
  auto note = [&error](host::DosError e) {
    if (error == 0) error = e;
  };

  if (ch.mode == OpenMode::Input) {
    note(host::CloseFile(ch.handle));
  } else if (ch.safety == Safety::Plain) {
    if (!reported) {
      note(Flush(ch));
      if (error == 0) note(internal::CutBehindAppend(ch));
    }
    note(host::CloseFile(ch.handle));
  } else {
    note(internal::FinishWholeOrNothing(ch, ending));
    if (ch.replacing.failedAtOpen && ch.replacing.openSite) {
      site = *ch.replacing.openSite;
      if (why != nullptr) *why = ch.replacing.refusal;
    }
  }
  return error;
}

// ------------------------------------------------------------------ reading

// The next byte of the text, or kEnd. The byte just delivered can be put
// back (Unread), since it is still in the buffer.
int NextChar(Channel& ch, const CallSite& site) {
  if (!ch.buf.moreData) return kEnd;
  if (ch.buf.position == ch.buf.count) {
    // A long line, or a long run of dropped NULs, is read a buffer at a
    // time: an interrupt is acted on between two of them, and a read that an
    // interrupt cut short ends the run as that interrupt.
    StopIfInterrupted(site);
    std::size_t got = 0;
    host::DosError error = host::ReadFile(ch.handle, ch.buf.bytes, internal::kBufferSize, got);
    if (error != 0) {
      StopIfInterrupted(site);
      Fail(error, site);
    }
    ch.buf.count = got;
    ch.buf.position = 0;
    if (got == 0) {
      ch.buf.moreData = false;
      return kEnd;
    }
  }
  unsigned char c = static_cast<unsigned char>(ch.buf.bytes[ch.buf.position]);
  if (c == kCtrlZ) {
    ch.buf.moreData = false;  // the position stays on it: nothing behind is read
    ch.buf.endedAtCtrlZ = true;
    return kEnd;
  }
  ++ch.buf.position;
  return c;
}

void Unread(Channel& ch) { --ch.buf.position; }

// After a CR: an LF directly behind it belongs to the same line end; any
// other character is the next one to read.
void ConsumeLfAfterCr(Channel& ch, const CallSite& site) {
  int c = NextChar(ch, site);
  if (c != kEnd && c != kLf) Unread(ch);
}

// The bytes that line reading cannot simply collect: line ends, the NUL it
// drops and the Ctrl-Z that ends the text.
constexpr std::array<bool, 256> kSpecialInLine = [] {
  std::array<bool, 256> special{};
  for (unsigned char c : {kCr, kLf, kNul, kCtrlZ}) special[c] = true;
  return special;
}();
bool IsSpecialInLine(unsigned char c) { return kSpecialInLine[c]; }

// The position of the first byte at or after `from` (before `end`) that
// line reading cannot simply collect, or `end`. Eight bytes are tested at a
// time for one below 20h, as every such byte is: in text that is rare (a tab).
std::size_t OrdinaryRunEnd(const char* bytes, std::size_t from, std::size_t end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kTops = 0x8080808080808080ull;
  while (from + 8 <= end) {
    std::uint64_t x;
    std::memcpy(&x, bytes + from, 8);
    if (((x - 0x20 * kOnes) & ~x & kTops) != 0) {
      for (std::size_t i = from; i < from + 8; ++i) {
        if (IsSpecialInLine(static_cast<unsigned char>(bytes[i]))) return i;
      }
    }
    from += 8;
  }
  while (from < end && !IsSpecialInLine(static_cast<unsigned char>(bytes[from]))) ++from;
  return from;
}

void Collect(Text& text, int c, const CallSite& site) {
  if (text.size() == kMaxText) Fail(err::kIllegalFunctionCall, site);
  text.push_back(static_cast<char>(c));
}

// A quoted field that the end of the text meets before its closing quote has
// swallowed everything behind its opening quote: that is the end of the file
// reached inside an entry, not a value to be used.
Text QuotedField(Channel& ch, const CallSite& site) {
  Text value;
  const long opened = ch.lines.ends + 1;
  int c = NextChar(ch, site);
  int before = 0;
  for (; c != kEnd && c != kQuote; c = NextChar(ch, site)) {
    // The line ends collected inside the quotes count as lines all the same.
    if (c == kCr || (c == kLf && before != kCr)) {
      ++ch.lines.ends;
      ++ch.lines.inQuotes;
    }
    before = c;
    if (c != kNul) Collect(value, c, site);
  }
  if (c == kEnd) {
    // Said where the quote opened, which the end of the file is far from.
    Fail(err::kInputPastEnd,
         "the quoted field that starts on line " + std::to_string(opened) +
             " runs on to the end of the file",
         site);
  }
  // Behind the closing quote: blanks, then the field's delimiter.
  c = NextChar(ch, site);
  while (c == kBlank) c = NextChar(ch, site);
  ch.lines.fieldEnded = c != kComma;
  if (c == kCr) {
    ++ch.lines.ends;
    ConsumeLfAfterCr(ch, site);
  } else if (c == kLf) {
    ++ch.lines.ends;
  } else if (c != kEnd && c != kComma) {
    Unread(ch);  // it begins the next field
    ch.lines.fieldEnded = false;
  }
  return value;
}

Text UnquotedField(Channel& ch, int c, const CallSite& site) {
  Text value;
  std::size_t read = 0;
  for (; c != kEnd; c = NextChar(ch, site)) {
    // NULs are dropped, so a field of nothing else would never end (a
    // configuration that is /dev/zero): one that runs past what a field can
    // hold, its dropped bytes counted, is as too long a text.
    if (++read > kFieldBytes) Fail(err::kIllegalFunctionCall, site);
    if (c == kComma) break;
    if (c == kLf) {
      ++ch.lines.ends;
      break;
    }
    if (c == kCr) {
      ++ch.lines.ends;
      ConsumeLfAfterCr(ch, site);
      break;
    }
    if (c != kNul) Collect(value, c, site);
  }
  ch.lines.fieldEnded = c != kComma;
  std::size_t first = 0;
  while (first < value.size() && (value[first] == kBlank || value[first] == kTab)) ++first;
  std::size_t last = value.size();
  while (last > first && value[last - 1] == kBlank) --last;
  return value.substr(first, last - first);
}

}  // namespace

namespace internal {

namespace {

// The bytes into the channel's buffer, which is written out each time it
// fills.
void Put(Channel& ch, std::string_view bytes, const CallSite& site) {
  ch.out.written += static_cast<std::int64_t>(bytes.size());
  if (ch.out.copy != nullptr) ch.out.copy->append(bytes);
  while (!bytes.empty()) {
    std::size_t room = kBufferSize - ch.buf.count;
    std::size_t n = bytes.size() < room ? bytes.size() : room;
    std::memcpy(ch.buf.bytes + ch.buf.count, bytes.data(), n);
    ch.buf.count += n;
    bytes.remove_prefix(n);
    if (ch.buf.count == kBufferSize) {
      host::DosError error = Flush(ch);
      const Channel::Replacing& r = ch.replacing;
      if (error != 0) FailWriting(r, error, site);
    }
  }
}

}  // namespace

void PutBytes(int channel, std::string_view bytes, const CallSite& site) {
  PutPieces(channel, {}, bytes, site);
}

void PutPieces(int channel, std::initializer_list<std::string_view> pieces, std::string_view last,
               const CallSite& site) {
  StopIfInterrupted(site);
  Channel& ch = WriteChannel(channel, site);
  const ErrorSubject about(ch.subject);
  if (ch.out.error != 0) Fail(ch.out.error, site);
  const auto put = [&ch, &site](std::string_view bytes) {
    // A piece that fits beside what waits is only copied; an empty one (whose
    // data may be null) is nothing to copy.
    if (bytes.empty()) return;
    if (bytes.size() < kBufferSize - ch.buf.count && ch.out.copy == nullptr) {
      std::memcpy(ch.buf.bytes + ch.buf.count, bytes.data(), bytes.size());
      ch.buf.count += bytes.size();
      ch.out.written += static_cast<std::int64_t>(bytes.size());
    } else {
      Put(ch, bytes, site);
    }
  };
  for (std::string_view bytes : pieces) put(bytes);
  put(last);
}

int ChannelColumn(int channel, const CallSite& site) {
  Channel& ch = WriteChannel(channel, site);
  CountColumn(ch);
  return ch.out.column;
}

}  // namespace internal

void CopyWrites(int channel, Text* copy, CallSite site) {
  WriteChannel(channel, site).out.copy = copy;
}

int FreeChannel() {
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    if (!Slot(channel)) return channel;
  }
  return kLastChannel + 1;  // none free: opening it fails with 52
}

namespace {

// A name to be opened, resolved, and what a failure to open it names: the
// name as given, and the host path it resolved to when that differs.
struct NameToOpen {
  // What is wrong with the name itself: 52 for an empty name, 64 for one
  // that is no DOS name, or the error of resolving it; 0 when it resolved.
  host::DosError error = 0;
  host::ResolvedPath path;
  std::string subject;
};

// How an open with this mode and safety writes the file: a WholeOrNothing
// Output replaces it with a new file made beside it; the others write it.
host::Writing WritingOf(OpenMode mode, Safety safety) {
  return mode == OpenMode::Output && safety == Safety::WholeOrNothing ? host::Writing::Replace
                                                                      : host::Writing::InPlace;
}

NameToOpen Resolve(std::string_view name) {
  NameToOpen n;
  if (name.empty()) {
    n.error = err::kBadFileNameOrNumber;
  } else if (!host::IsValidDosName(name)) {
    n.error = err::kBadFileName;
  } else {
    n.path = host::ResolvePath(name);
    n.error = n.path.error;
  }
  n.subject = std::string(name);
  if (n.error == 0 && n.path.host_path != name) {
    n.subject += " (";
    n.subject += n.path.host_path;
    n.subject += ')';
  }
  return n;
}

}  // namespace

// The one cause that an access error would hide: what may not be written,
// the file or its directory, where a new file, or the temporary file of a
// replacement, is made.
std::string internal::WhyRefused(host::DosError error, const std::string& host_path,
                                 OpenMode mode, Safety safety) {
  if (error != err::kPathFileAccessError) return {};
  const host::Writing how = WritingOf(mode, safety);
  switch (host::WhatRefusesWriting(host_path, how)) {
    case host::Refusal::ReadOnlyFile:
      return "the file is read-only";
    case host::Refusal::File:
      return "the file may not be written";
    case host::Refusal::Directory:
      return "the directory " + DirectoryOfHost(host_path) + " may not be written" +
             (how == host::Writing::Replace
                  ? " (the new text is made there, beside the file, before it takes its place)"
                  : "");
    case host::Refusal::None:
      break;
  }
  return {};
}


void CheckWritable(std::string_view name, OpenMode mode, Safety safety, CallSite site) {
  StopIfInterrupted(site);
  const NameToOpen n = Resolve(name);
  const ErrorSubject about(n.subject);
  if (n.error != 0) Fail(n.error, site);
  const host::Writing how = WritingOf(mode, safety);
  // A replacement renames over the file a symbolic link leads to, and makes
  // its temporary file beside that one, as the open does.
  const std::string path =
      how == host::Writing::Replace ? host::LinkTarget(n.path.host_path) : n.path.host_path;
  if (const host::DosError error = host::ProbeWritable(path, how); error != 0) {
    Fail(error, internal::WhyRefused(error, path, mode, safety), site);
  }
}

int InputOpenError(std::string_view name) {
  const NameToOpen n = Resolve(name);
  if (n.error != 0) return n.error;
  host::FileHandle handle;
  const host::DosError error =
      host::OpenForInput(n.path.host_path, handle, host::Accept::RegularFile);
  if (error == 0) host::CloseFile(handle);
  return error;
}

void CheckNotReadOnly(std::string_view name, CallSite site) {
  const NameToOpen n = Resolve(name);
  if (n.error != 0 || !host::IsReadOnlyFile(n.path.host_path)) return;
  const ErrorSubject about(n.subject);
  Fail(err::kPathFileAccessError,
       internal::WhyRefused(err::kPathFileAccessError, n.path.host_path, OpenMode::Output,
                            Safety::Plain),
       site);
}

void OpenText(std::string_view name, OpenMode mode, int channel, Safety safety, Accept accept,
              CallSite site) {
  StopIfInterrupted(site);
  const NameToOpen n = Resolve(name);
  const host::ResolvedPath& path = n.path;
  const std::string& subject = n.subject;
  const ErrorSubject about(subject);
  if (!InRange(channel)) Fail(err::kBadFileNameOrNumber, site);
  if (Slot(channel)) Fail(err::kFileAlreadyOpen, site);
  if (n.error != 0) Fail(n.error, site);
  // A file of the directory where a commit waits is read or written after
  // the commit took effect, as it would be had the close waited for it.
  if (PendingIn(DirectoryOfHost(path.host_path))) AwaitCommits();

  auto ch = std::make_unique<Channel>();
  ch->subject = subject;
  ch->mode = mode;
  ch->safety = mode == OpenMode::Input ? Safety::Plain : safety;
  ch->hostPath = path.host_path;
  ch->fullName = FullName(path.host_path);
  ch->append.created = !path.exists;
  if (mode != OpenMode::Input) {
    for (const auto& other : table) {
      if (other && other->fullName == ch->fullName) Fail(err::kFileAlreadyOpen, site);
    }
  }

  host::DosError error = 0;
  switch (mode) {
    case OpenMode::Input:
      error = host::OpenForInput(ch->hostPath, ch->handle, accept);
      ch->buf.moreData = true;
      break;
    case OpenMode::Output:
      if (ch->safety == Safety::WholeOrNothing) {
        error = internal::StartReplacing(*ch, path.exists, site);
      } else {
        error = host::OpenForOutput(ch->hostPath, ch->handle);
      }
      break;
    case OpenMode::Append:
      if (ch->safety == Safety::WholeOrNothing) {
        error = internal::StartReplacingAppend(*ch, path.exists);
      } else {
        error = host::OpenForAppend(ch->hostPath, ch->handle);
      }
      break;
  }
  if (error != 0) {
    Fail(error,
         mode == OpenMode::Input ? "" : internal::WhyRefused(error, ch->hostPath, mode, ch->safety),
         site);
  }

  if (mode == OpenMode::Append && ch->safety == Safety::Plain) {
    error = internal::StartAppend(*ch);
    if (error != 0) {
      host::CloseFile(ch->handle);
      Fail(error, site);
    }
  }
  Slot(channel) = std::move(ch);
}

Text ReadField(int channel, CallSite site) {
  StopIfInterrupted(site);
  Channel& ch = InputChannel(channel, site);
  const ErrorSubject about(ch.subject);
  ch.lines.inQuotes = 0;
  int c = NextChar(ch, site);
  while (c == kBlank) c = NextChar(ch, site);
  if (c == kEnd) Fail(err::kInputPastEnd, site);
  if (c == kQuote) return QuotedField(ch, site);
  return UnquotedField(ch, c, site);
}

bool SkipByteOrderMark(int channel, CallSite site) {
  Channel& ch = InputChannel(channel, site);
  const ErrorSubject about(ch.subject);
  if (ch.buf.count != 0 || NextChar(ch, site) == kEnd) return false;
  Unread(ch);
  constexpr char kMark[] = "\xEF\xBB\xBF";
  if (ch.buf.count < 3 || std::memcmp(ch.buf.bytes, kMark, 3) != 0) return false;
  ch.buf.position = 3;
  return true;
}

long LineEndsInQuotes(int channel, CallSite site) {
  return InputChannel(channel, site).lines.inQuotes;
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
      ++ch.lines.ends;
      break;
    }
    if (c == kCr) {
      ++ch.lines.ends;
      ConsumeLfAfterCr(ch, site);
      break;
    }
    if (c != kNul) {
      Collect(line, c, site);
    } else {
      // A run of NULs (a file preallocated, or cut short by a crash) is
      // dropped eight bytes at a time.
      std::size_t& at = ch.buf.position;
      std::uint64_t x = 0;
      while (at + 8 <= ch.buf.count && (std::memcpy(&x, ch.buf.bytes + at, 8), x == 0)) at += 8;
      while (at < ch.buf.count && ch.buf.bytes[at] == '\0') ++at;
    }
    // The ordinary characters that follow in the buffer are taken as one run.
    const std::size_t run = OrdinaryRunEnd(ch.buf.bytes, ch.buf.position, ch.buf.count);
    if (run > ch.buf.position) {
      if (line.size() + (run - ch.buf.position) > kMaxText) Fail(err::kIllegalFunctionCall, site);
      line.append(ch.buf.bytes + ch.buf.position, run - ch.buf.position);
      ch.buf.position = run;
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

bool IsPaddingTail(std::string_view tail) {
  for (char c : tail) {
    const auto b = static_cast<unsigned char>(c);
    if (b != kCtrlZ && b != kNul && b != kCr && b != kLf && b != kTab && b != kBlank) return false;
  }
  return true;
}

std::string ReadTail(int channel, CallSite site) {
  Channel& ch = InputChannel(channel, site);
  while (NextChar(ch, site) != kEnd) {
  }
  std::string tail;
  if (!ch.buf.endedAtCtrlZ) return tail;
  tail.assign(ch.buf.bytes + ch.buf.position, ch.buf.count - ch.buf.position);
  ch.buf.position = ch.buf.count;
  host::DosError error = internal::ReadToEnd(ch.handle, tail);
  if (error != 0) Fail(error, site);
  return tail;
}

bool AppendStartsLine(int channel, CallSite site) {
  Channel& ch = OpenChannel(channel, site);
  if (ch.mode != OpenMode::Append) Fail(err::kBadFileMode, site);
  return ch.append.startsLine;
}

FileIdentity IdentifyFile(std::string_view name) {
  if (name.empty() || !host::IsValidDosName(name)) return {};
  const host::ResolvedPath path = host::ResolvePath(name);
  if (path.error != 0) return {};
  return host::IdentifyFile(path.host_path);
}

void CloseChannel(int channel, CallSite site) {
  if (!InRange(channel) || !Slot(channel)) return;
  // A file whose new text is to take its place is given up on an interrupt
  // that came before; one that came later finds it whole.
  if (Slot(channel)->safety == Safety::WholeOrNothing) {
    // Files take their names in the order they were closed.
    AwaitCommits();
    StopIfInterrupted(site);
  }
  const std::string subject = Slot(channel)->subject;
  const ErrorSubject about(subject);
  std::string why;
  host::DosError error = Finish(channel, Ending::Close, site, &why);
  if (error != 0) Fail(error, why, site);
}

void CloseInTurn(int channel, CallSite site) {
  if (!InRange(channel) || !Slot(channel)) return;
  AwaitCommits();
  Channel& ch = *Slot(channel);
  if (ch.safety != Safety::WholeOrNothing) {
    CloseChannel(channel, site);
    return;
  }
  StopIfInterrupted(site);
  const std::string subject = ch.subject;
  const ErrorSubject about(subject);
  host::DosError error = internal::EndWriting(ch);
  if (error == 0 && !internal::AddsNothing(ch)) {
    // What a failure will report, and where the file stands, are taken
    // before the sync is handed over, and the channel leaves its slot last:
    // nothing can fail between and leave it in no table at all.
    FatalError report = internal::MakeFatal(0, site);
    host::FileIdentity directory = host::IdentifyFile(DirectoryOfHost(ch.hostPath));
    error = host::StartSync(ch.handle);
    if (error == 0) {
      pending.emplace();
      pending->report = std::move(report);
      pending->directory = std::move(directory);
      pending->channel = std::move(Slot(channel));
      return;
    }
  }
  // A failure, or a text that leaves the file as it is: finished here.
  CallSite at = site;
  std::string why;
  const host::DosError closed = Finish(channel, Ending::Discard, at, &why);
  if (error == 0) error = closed;
  if (error != 0) Fail(error, why, at);
}

void AwaitCommits() {
  if (std::optional<FatalError> failed = FinishPending()) throw std::move(*failed);
}

void AwaitCommitsIn(std::string_view directory) {
  if (!pending) return;
  const host::ResolvedPath dir = host::ResolveDirectory(directory);
  if (dir.error == 0 && PendingIn(dir.host_path.empty() ? "." : dir.host_path)) AwaitCommits();
}

void CloseTogether(std::initializer_list<int> channels, CallSite site) {
  // Files take their names in the order they were closed.
  AwaitCommits();
  // First every new text written out and on the disk; any failure (or an
  // interrupt) before all of them are leaves every file as it was, since
  // the fatal path discards the channels still open.
  for (int channel : channels) {
    if (!InRange(channel) || !Slot(channel)) continue;
    Channel& ch = *Slot(channel);
    if (ch.safety != Safety::WholeOrNothing || ch.mode != OpenMode::Output) continue;
    StopIfInterrupted(site);
    const ErrorSubject about(ch.subject);
    host::DosError error = Flush(ch);
    if (error == 0) error = internal::EndComparison(ch);
    // A text equal to its file's has nothing on the disk to wait for.
    if (error == 0 && !ch.replacing.comparing) error = host::SyncFile(ch.handle);
    if (error == 0) ch.replacing.synced = true;
    const Channel::Replacing& r = ch.replacing;
    if (error != 0) FailWriting(r, error, site);
  }
  // The channels whose files keep their texts close first: they change
  // nothing on the disk.
  struct Taking {
    int channel = 0;
    std::string target;  // the file renamed over
    std::string backup;  // its old text's link; empty: none
    bool created = false;  // no file stood there: the new one goes again
    bool renamed = false;
  };
  std::vector<Taking> taking;
  for (int channel : channels) {
    if (!InRange(channel) || !Slot(channel)) continue;
    const Channel& ch = *Slot(channel);
    if (ch.safety == Safety::WholeOrNothing && ch.mode == OpenMode::Output &&
        !ch.replacing.comparing && !ch.replacing.tempPath.empty()) {
      taking.push_back({channel, ch.hostPath, {}, false, false});
      continue;
    }
    const std::string subject = ch.subject;
    const ErrorSubject about(subject);
    CallSite at = site;
    std::string why;
    const host::DosError error = Finish(channel, Ending::Close, at, &why);
    if (error != 0) Fail(error, why, at);
  }
  // Every file that is to take a new text, but the last, keeps its old text
  // under a hidden link beside it, so that a failure of a later close or
  // rename can give it back; the last one fails before it changes. A file
  // system without hard links gives no backup: that file then stays new
  // after such a failure, as it would without the backups.
  for (std::size_t i = 0; i + 1 < taking.size(); ++i) {
    Taking& t = taking[i];
    t.created = host::LinkBeside(t.target, t.backup) == host::dos::kFileNotFound;
  }
  // Then each takes its name in order, also when an interrupt comes in
  // between: the files change together.
  for (Taking& t : taking) {
    const std::string subject = Slot(t.channel)->subject;
    const ErrorSubject about(subject);
    CallSite at = site;
    std::string why;
    const host::DosError error = Finish(t.channel, Ending::Close, at, &why);
    if (error == 0) {
      t.renamed = true;
      continue;
    }
    // The files renamed already get their old texts back, latest first; the
    // channels still open are given up by the fatal path.
    for (auto back = taking.rbegin(); back != taking.rend(); ++back) {
      if (back->renamed && !back->backup.empty()) {
        if (host::ReplaceWith(back->backup, back->target) == 0) back->backup.clear();
      } else if (back->renamed && back->created) {
        host::RemoveFile(back->target);
      }
    }
    for (const Taking& b : taking) {
      if (!b.backup.empty()) host::RemoveFile(b.backup);
    }
    Fail(error, why, at);
  }
  for (const Taking& t : taking) {
    if (!t.backup.empty()) host::RemoveFile(t.backup);
  }
}

long LineNumber(int channel, CallSite site) { return InputChannel(channel, site).lines.ends + 1; }

bool FieldEndedLine(int channel, CallSite site) {
  return InputChannel(channel, site).lines.fieldEnded;
}

bool NamesOneFile(std::string_view a, std::string_view b) {
  if (!host::IsValidDosName(a) || !host::IsValidDosName(b)) return false;
  const host::ResolvedPath pa = host::ResolvePath(a);
  const host::ResolvedPath pb = host::ResolvePath(b);
  return pa.error == 0 && pb.error == 0 && FullName(pa.host_path) == FullName(pb.host_path);
}

Text FileBytes(std::string_view name, CallSite site) {
  const int channel = FreeChannel();
  OpenText(name, OpenMode::Input, channel, Safety::Plain, Accept::RegularFile, site);
  Channel& ch = *Slot(channel);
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
  // A file closed in turn took effect when its close returned: it still
  // takes its name, on the fatal path too.
  if (std::optional<FatalError> failed = FinishPending(); failed && !internal::ErrorRecorded()) {
    ReportFatal(*failed);
  }
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    if (!Slot(channel)) continue;
    const std::string subject = Slot(channel)->subject;
    CallSite at = site;
    host::DosError error = Finish(channel, Ending::Discard, at);
    // One fatal report per run: the first failure is the one reported, and
    // closing after it (the other listing on the same full disk) is silent.
    if (error != 0 && !internal::ErrorRecorded()) {
      ReportFatal(internal::MakeFatal(error, at, subject));
    }
  }
}

}  // namespace textio
