// The written files that take effect whole or not at all, and the append:
// where an append starts writing and what it keeps behind the new text, and
// how a WholeOrNothing channel is finished or given up. A WholeOrNothing
// file, written or appended to, is a new file beside the old one that takes
// its name when it is whole and on the disk: a reader, a crash or a failure
// finds the old text or the new one, never a part.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/host.h"
#include "textio/channel.h"
#include "textio/channel_buffer.h"
#include "textio/textio.h"

namespace textio::internal {
namespace {

// Reads exactly `size` bytes of the present file; false when it has fewer
// or cannot be read.
bool ReadPresent(Channel& ch, char* into, std::size_t size) {
  while (size > 0) {
    std::size_t got = 0;
    if (host::ReadFile(ch.replacing.present, into, size, got) != 0 || got == 0) return false;
    into += got;
    size -= got;
  }
  return true;
}

// True when the present file holds nothing behind the bytes compared.
bool PresentEnds(Channel& ch) {
  char one = 0;
  std::size_t got = 0;
  return host::ReadFile(ch.replacing.present, &one, 1, got) == 0 && got == 0;
}

// Copies the first `count` bytes of `present` to the channel's file.
host::DosError CopyStart(Channel& ch, host::FileHandle present, std::int64_t count) {
  host::DosError error = host::SeekTo(present, 0);
  char block[kBufferSize];
  for (std::int64_t left = count; error == 0 && left > 0;) {
    const std::size_t n = left < static_cast<std::int64_t>(sizeof block)
                              ? static_cast<std::size_t>(left)
                              : sizeof block;
    std::size_t got = 0;
    error = host::ReadFile(present, block, n, got);
    // The file shrank under the copy (its lock should prevent that): its
    // start is gone.
    if (error == 0 && got == 0) error = err::kDeviceIoError;
    if (error == 0) error = host::WriteFile(ch.handle, block, got);
    left -= static_cast<std::int64_t>(got);
  }
  return error;
}

// The new text parts from the present file: the temporary file is made, and
// given the bytes that were found equal.
host::DosError Part(Channel& ch) {
  Channel::Replacing& r = ch.replacing;
  r.comparing = false;
  host::DosError error = host::OpenTemporaryBeside(ch.hostPath, ch.handle, r.tempPath);
  if (error != 0) {
    r.failedAtOpen = true;
    r.refusal = WhyRefused(error, ch.hostPath, OpenMode::Output, Safety::WholeOrNothing);
  } else {
    error = CopyStart(ch, r.present, r.matched);
  }
  host::CloseFile(r.present);
  return error;
}

// The position of the file's first Ctrl-Z, or -1; the file position is left
// anywhere.
std::int64_t FirstCtrlZ(host::FileHandle handle, host::DosError& error) {
  error = host::SeekTo(handle, 0);
  std::int64_t at = 0;
  char block[kBufferSize];
  while (error == 0) {
    std::size_t got = 0;
    error = host::ReadFile(handle, block, sizeof block, got);
    if (error != 0 || got == 0) break;
    const void* z = std::memchr(block, kCtrlZ, got);
    if (z != nullptr) return at + (static_cast<const char*>(z) - block);
    at += static_cast<std::int64_t>(got);
  }
  return -1;
}

// Where an append to the open file starts writing, and what lies behind: the
// channel's Appending part, read from `present`, whose size is `size`.
host::DosError FindAppendStart(Channel& ch, host::FileHandle present, std::int64_t size) {
  // Writing starts where the text ends: at the file's first Ctrl-Z, or at its
  // end. The byte in front of that place is read too, to see how the text
  // before ends, and so is everything behind it, the file's tail.
  host::DosError error = 0;
  std::int64_t end = FirstCtrlZ(present, error);
  if (error != 0) return error;
  if (end < 0) end = size;
  const std::int64_t readFrom = end > 0 ? end - 1 : 0;
  std::string bytes;
  if ((error = host::SeekTo(present, readFrom)) != 0) return error;
  if ((error = ReadToEnd(present, bytes)) != 0) return error;
  const std::size_t at = static_cast<std::size_t>(end - readFrom);
  ch.append.originalSize = size;
  ch.append.writeStart = end;
  ch.append.overwritten = bytes.substr(std::min(at, bytes.size()));
  // A tail of real text follows the new text; padding is dropped.
  ch.append.keepBehind = !IsPaddingTail(ch.append.overwritten);
  ch.append.startsLine = end == 0 || bytes.empty() || bytes[0] == kCr || bytes[0] == kLf;
  return 0;
}

}  // namespace

host::DosError StartAppend(Channel& ch) {
  host::DosError error = 0;
  std::int64_t size = 0;
  if ((error = host::FileSize(ch.handle, size)) != 0) return error;
  if ((error = FindAppendStart(ch, ch.handle, size)) != 0) return error;
  return host::SeekTo(ch.handle, ch.append.writeStart);
}

host::DosError StartReplacingAppend(Channel& ch, bool exists) {
  Channel::Replacing& r = ch.replacing;
  r.appending = true;
  host::FileHandle present;
  if (exists) {
    ch.hostPath = host::LinkTarget(ch.hostPath);
    if (host::DosError error = host::OpenReplaced(ch.hostPath, present); error != 0) return error;
    // There, but it may be written and not read: its text cannot be carried over.
    if (present.fd < 0 && host::IdentifyFile(ch.hostPath).exists) return err::kPathFileAccessError;
  }
  ch.append.created = present.fd < 0;
  host::DosError error = 0;
  std::int64_t size = 0;
  if (present.fd >= 0) {
    error = host::FileSize(present, size);
    if (error == 0) error = FindAppendStart(ch, present, size);
  }
  if (error == 0) error = host::OpenTemporaryBeside(ch.hostPath, ch.handle, r.tempPath);
  // The old text goes first into the new file; the new lines follow it.
  if (error == 0 && present.fd >= 0) error = CopyStart(ch, present, ch.append.writeStart);
  host::CloseFile(present);
  if (error != 0 && ch.handle.fd >= 0) {
    host::DiscardWrites(ch.handle);
    host::CloseFile(ch.handle);
    host::RemoveFile(r.tempPath);
  }
  return error;
}

host::DosError StartReplacing(Channel& ch, bool exists, const CallSite& site) {
  Channel::Replacing& r = ch.replacing;
  if (exists) {
    // The file renamed over is the real one, when the name is a link.
    ch.hostPath = host::LinkTarget(ch.hostPath);
    if (host::DosError error = host::OpenReplaced(ch.hostPath, r.present); error != 0) return error;
  }
  if (r.present.fd < 0) return host::OpenTemporaryBeside(ch.hostPath, ch.handle, r.tempPath);
  r.comparing = true;
  r.openSite = site;
  return 0;
}

host::DosError EndComparison(Channel& ch) {
  // A text that is the start of the file, but shorter, parts at its end.
  return ch.replacing.comparing && !PresentEnds(ch) ? Part(ch) : 0;
}

host::DosError CompareWaiting(Channel& ch) {
  char block[kBufferSize];
  const std::size_t count = ch.buf.count;
  if (ReadPresent(ch, block, count) && std::memcmp(block, ch.buf.bytes, count) == 0) {
    ch.replacing.matched += static_cast<std::int64_t>(count);
    ch.buf.count = 0;
    return 0;
  }
  return Part(ch);
}

host::DosError CutBehindAppend(Channel& ch) {
  if (ch.mode != OpenMode::Append || ch.out.written == 0) return 0;
  if (ch.append.keepBehind) {
    return host::WriteFile(ch.handle, ch.append.overwritten.data(), ch.append.overwritten.size());
  }
  // A new file made of the old text holds no tail to cut.
  if (ch.replacing.appending) return 0;
  std::int64_t end = ch.append.writeStart + ch.out.written;
  return end < ch.append.originalSize ? host::Truncate(ch.handle, end) : 0;
}

bool AddsNothing(const Channel& ch) {
  // An append that added nothing leaves the file as it is, time stamp and all.
  return ch.replacing.comparing || (ch.replacing.appending && ch.out.written == 0);
}

host::DosError EndWriting(Channel& ch) {
  host::DosError error = Flush(ch);
  if (error == 0) error = EndComparison(ch);
  if (error == 0 && !AddsNothing(ch)) error = CutBehindAppend(ch);
  return error;
}

host::DosError TakeName(Channel& ch, host::DosError error) {
  auto note = [&error](host::DosError e) {
    if (error == 0) error = e;
  };
  Channel::Replacing& r = ch.replacing;
  note(host::CloseFile(ch.handle));
  if (error == 0) note(host::ReplaceWith(r.tempPath, ch.hostPath));
  if (error != 0 && !r.tempPath.empty()) host::RemoveFile(r.tempPath);
  return error;
}

host::DosError FinishWholeOrNothing(Channel& ch, Ending ending) {
  host::DosError error = 0;
  Channel::Replacing& r = ch.replacing;
  if (ending == Ending::Close) error = EndWriting(ch);
  if (r.comparing) {
    // Equal to the file to its last byte, or given up before it parted:
    // nothing was written, and the file is left as it is, time stamp and all.
    host::CloseFile(r.present);
    return error;
  }
  if (ending == Ending::Close && !AddsNothing(ch)) {
    // The new file reaches the disk before it takes the old one's name, so
    // that after a crash the name holds one of the two whole; one that
    // CloseTogether synced is on the disk already.
    if (error == 0 && !r.synced) error = host::SyncFile(ch.handle);
    return TakeName(ch, error);
  }
  host::DiscardWrites(ch.handle);
  const host::DosError closed = host::CloseFile(ch.handle);
  if (!r.tempPath.empty()) host::RemoveFile(r.tempPath);
  return error != 0 ? error : closed;
}

}  // namespace textio::internal
