// The written files that take effect whole or not at all, and the append:
// where an append starts writing, what it keeps to put back, and how a
// WholeOrNothing channel is finished or undone.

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

// Puts an Append channel's file back as it was at the open.
host::DosError UndoAppend(Channel& ch) {
  if (ch.out.written == 0) return 0;  // nothing reached the file
  host::DiscardWrites(ch.handle);
  host::DosError error = host::Truncate(ch.handle, ch.append.originalSize);
  if (error == 0 && !ch.append.overwritten.empty()) {
    error = host::SeekTo(ch.handle, ch.append.writeStart);
    if (error == 0) {
      const std::string& old = ch.append.overwritten;
      error = host::WriteFile(ch.handle, old.data(), old.size());
    }
  }
  if (error == 0) error = host::SyncFile(ch.handle);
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

}  // namespace

host::DosError StartAppend(Channel& ch) {
  // Writing starts where the text ends: at the file's first Ctrl-Z, or at its
  // end. The byte in front of that place is read too, to see how the text
  // before ends, and so is everything behind it, the file's tail.
  host::DosError error = 0;
  std::int64_t size = 0;
  if ((error = host::FileSize(ch.handle, size)) != 0) return error;
  std::int64_t end = FirstCtrlZ(ch.handle, error);
  if (error != 0) return error;
  if (end < 0) end = size;
  const std::int64_t readFrom = end > 0 ? end - 1 : 0;
  std::string bytes;
  if ((error = host::SeekTo(ch.handle, readFrom)) != 0) return error;
  if ((error = ReadToEnd(ch.handle, bytes)) != 0) return error;
  const std::size_t at = static_cast<std::size_t>(end - readFrom);
  ch.append.originalSize = size;
  ch.append.writeStart = end;
  ch.append.overwritten = bytes.substr(std::min(at, bytes.size()));
  // A tail of real text follows the new text; padding is dropped.
  ch.append.keepBehind = !IsPaddingTail(ch.append.overwritten);
  ch.append.startsLine = end == 0 || bytes.empty() || bytes[0] == kCr || bytes[0] == kLf;
  return host::SeekTo(ch.handle, ch.append.writeStart);
}

host::DosError CutBehindAppend(Channel& ch) {
  if (ch.mode != OpenMode::Append || ch.out.written == 0) return 0;
  if (ch.append.keepBehind) {
    return host::WriteFile(ch.handle, ch.append.overwritten.data(), ch.append.overwritten.size());
  }
  std::int64_t end = ch.append.writeStart + ch.out.written;
  return end < ch.append.originalSize ? host::Truncate(ch.handle, end) : 0;
}

host::DosError FinishWholeOrNothing(Channel& ch, Ending ending) {
  host::DosError error = 0;
  auto note = [&error](host::DosError e) {
    if (error == 0) error = e;
  };
  if (ending == Ending::Close) {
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
    if (ending == Ending::Discard) host::DiscardWrites(ch.handle);
    note(host::CloseFile(ch.handle));
    if (ending == Ending::Close && error == 0) {
      note(host::ReplaceWith(ch.replacing.tempPath, ch.hostPath));
    }
    if (ending == Ending::Discard || error != 0) host::RemoveFile(ch.replacing.tempPath);
  } else {
    const bool undo = ending == Ending::Discard || error != 0;
    if (undo) note(UndoAppend(ch));
    note(host::CloseFile(ch.handle));
    if (undo && ch.append.created) host::RemoveFile(ch.hostPath);
  }
  return error;
}

}  // namespace textio::internal
