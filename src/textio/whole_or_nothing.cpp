// The written files that take effect whole or not at all, and the append:
// where an append starts writing, what it keeps to put back, and how a
// WholeOrNothing channel is finished or undone.

#include <cstdint>
#include <cstring>
#include <string>

#include "host/host.h"
#include "textio/channel.h"
#include "textio/channel_buffer.h"
#include "textio/textio.h"

namespace textio::internal {
namespace {

// Append finds where writing starts among the last bytes of the file.
constexpr std::int64_t kAppendScan = 128;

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

// The position of the first Ctrl-Z before `limit`, or -1; the file position
// is left anywhere.
std::int64_t FirstCtrlZBefore(host::FileHandle handle, std::int64_t limit, host::DosError& error) {
  error = host::SeekTo(handle, 0);
  std::int64_t at = 0;
  char block[kBufferSize];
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

}  // namespace

host::DosError StartAppend(Channel& ch) {
  host::DosError error = 0;
  // Writing starts at the first Ctrl-Z among the last kAppendScan bytes,
  // or at the end. One byte more is read to see how the text before ends.
  std::int64_t size = 0;
  if ((error = host::FileSize(ch.handle, size)) != 0) return error;
  std::int64_t scanFrom = size > kAppendScan ? size - kAppendScan : 0;
  std::int64_t readFrom = scanFrom > 0 ? scanFrom - 1 : 0;
  char tail[kAppendScan + 1];
  std::size_t got = 0;
  if ((error = host::SeekTo(ch.handle, readFrom)) != 0) return error;
  while (readFrom + static_cast<std::int64_t>(got) < size) {
    std::size_t more = 0;
    error = host::ReadFile(ch.handle, tail + got, sizeof tail - got, more);
    if (error != 0) return error;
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
  ch.append.originalSize = size;
  ch.append.writeStart = readFrom + static_cast<std::int64_t>(start);
  ch.append.overwritten.assign(tail + start, got - start);
  ch.append.startsLine =
      ch.append.writeStart == 0 || tail[start - 1] == kCr || tail[start - 1] == kLf;
  // A Ctrl-Z further back ends the text there: new text written behind it
  // would never be read. It goes in front of that Ctrl-Z instead, and what
  // lay from the Ctrl-Z on follows it.
  const std::int64_t early = FirstCtrlZBefore(ch.handle, scanFrom, error);
  if (error != 0) return error;
  if (early >= 0) {
    ch.append.writeStart = early;
    ch.append.keepBehind = true;
    ch.append.overwritten.resize(static_cast<std::size_t>(size - early));
    char before = 0;
    if ((error = host::SeekTo(ch.handle, early > 0 ? early - 1 : 0)) != 0) return error;
    std::size_t filled = 0;
    if (early > 0) {
      std::size_t one = 0;
      if ((error = host::ReadFile(ch.handle, &before, 1, one)) != 0) return error;
    }
    while (filled < ch.append.overwritten.size()) {
      std::size_t more = 0;
      error = host::ReadFile(ch.handle, ch.append.overwritten.data() + filled,
                             ch.append.overwritten.size() - filled, more);
      if (error != 0) return error;
      if (more == 0) break;
      filled += more;
    }
    ch.append.overwritten.resize(filled);
    ch.append.startsLine = early == 0 || before == kCr || before == kLf;
  }
  if ((error = host::SeekTo(ch.handle, ch.append.writeStart)) != 0) return error;
  return 0;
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
