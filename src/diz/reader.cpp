// Finding and reading the description entry of an archive with libarchive.
//
// libarchive parses the archive; its input, from memory or from the host
// layer's file reads, comes through the callbacks below, so the OS is still
// reached only through host, and every byte libarchive reads is counted
// against the search's bounds and can be refused: a bound reached, or an
// interrupt noted, fails the read, and the search ends there.

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diz/diz.h"
#include "host/host.h"

namespace diz {
namespace {

// An archive's first read, and reads of entries' contents, are of this size.
constexpr std::int64_t kBlock = 64 * 1024;
// Reads while looking for the next entry are smaller, so that what one read
// takes in beyond the headers stays small against kHeaderBytes.
constexpr std::int64_t kHeaderBlock = 4 * 1024;

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

// A reader for the formats an upload may come in. Left out: mtree, whose
// entries name files of the local disk that reading them would open, and
// raw, which would take any compressed file for an archive. Of the
// decompression filters, only those that libarchive runs itself: the
// others would start an external program on the upload.
ArchivePtr NewReader() {
  ArchivePtr a(archive_read_new());
  if (!a) return a;
  archive* r = a.get();
  archive_read_support_filter_bzip2(r);
  archive_read_support_filter_compress(r);
  archive_read_support_filter_gzip(r);
  archive_read_support_filter_lz4(r);
  archive_read_support_filter_lzip(r);
  archive_read_support_filter_lzma(r);
  archive_read_support_filter_xz(r);
  archive_read_support_filter_zstd(r);
  archive_read_support_filter_rpm(r);
  archive_read_support_filter_uu(r);
  archive_read_support_format_7zip(r);
  archive_read_support_format_ar(r);
  archive_read_support_format_cab(r);
  archive_read_support_format_cpio(r);
  archive_read_support_format_iso9660(r);
  archive_read_support_format_lha(r);
  archive_read_support_format_rar(r);
  archive_read_support_format_rar5(r);
  archive_read_support_format_tar(r);
  archive_read_support_format_warc(r);
  archive_read_support_format_xar(r);
  archive_read_support_format_zip(r);
  return a;
}

// Case-insensitive for a to z only, as DOS names compare.
bool NameIs(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (host::FoldCase(name[i]) != upper[i]) return false;
  }
  return true;
}

// Which description an entry's path names at the archive's top level: 2 for
// FILE_ID.DIZ, 1 for DESC.SDI, 0 for none. "./" in front still is the top.
int DescriptionRank(std::string_view path) {
  while (path.starts_with("./")) path.remove_prefix(2);
  if (NameIs(path, "FILE_ID.DIZ")) return 2;
  if (NameIs(path, "DESC.SDI")) return 1;
  return 0;
}

std::string ErrorOf(archive* a) {
  const char* s = archive_error_string(a);
  return s != nullptr ? s : "unknown error";
}

// Which bound ended the search, if any.
enum class Stop { None, Entries, HeaderBytes, ContentBytes, LhaWindow, Interrupt };

// What libarchive is reading for: the next entry, or an entry's contents.
enum class Reading { Headers, Contents };

// The archive's bytes, from memory or from a file through the host, and what
// the search has read of them.
struct Input {
  std::string_view memory;  // the archive, when it is held in memory
  bool inMemory = false;
  host::FileHandle handle;  // else the file
  std::vector<char> block;
  host::DosError error = 0;  // the file's read or seek that failed
  std::int64_t position = 0;
  std::int64_t size = 0;

  Reading reading = Reading::Headers;
  std::int64_t headerBytes = 0;   // read to find entries
  std::int64_t contentBytes = 0;  // read for entries' contents
  std::int64_t searchCap = kSearchCap;
  Stop stop = Stop::None;
};

la_ssize_t Refuse(archive* a, Input& in, Stop why) {
  in.stop = why;
  archive_set_error(a, ECANCELED, "the search stopped");
  return ARCHIVE_FATAL;
}

la_ssize_t ReadBlock(archive* a, void* data, const void** buffer) {
  auto* in = static_cast<Input*>(data);
  if (host::InterruptSignal() != 0) return Refuse(a, *in, Stop::Interrupt);
  if (in->position >= in->size) return 0;
  const bool headers = in->reading == Reading::Headers;
  std::int64_t& spent = headers ? in->headerBytes : in->contentBytes;
  const std::int64_t cap = headers ? kHeaderBytes : in->searchCap;
  if (spent >= cap) return Refuse(a, *in, headers ? Stop::HeaderBytes : Stop::ContentBytes);
  // The first block is a whole one: the formats' bids look at the start, and
  // an lha archive's first header stands within it.
  const std::int64_t size = in->position == 0 || !headers ? kBlock : kHeaderBlock;
  const auto want =
      static_cast<std::size_t>(std::min({size, cap - spent, in->size - in->position}));
  std::size_t got = 0;
  if (in->inMemory) {
    got = want;
    *buffer = in->memory.data() + in->position;
  } else {
    if (in->block.size() < want) in->block.resize(kBlock);
    in->error = host::ReadFile(in->handle, in->block.data(), want, got);
    if (in->error != 0) return ARCHIVE_FATAL;
    *buffer = in->block.data();
  }
  in->position += static_cast<std::int64_t>(got);
  spent += static_cast<std::int64_t>(got);
  return static_cast<la_ssize_t>(got);
}

la_int64_t SeekInput(archive*, void* data, la_int64_t offset, int whence) {
  auto* in = static_cast<Input*>(data);
  std::int64_t target = offset;
  if (whence == SEEK_CUR) target += in->position;
  if (whence == SEEK_END) target += in->size;
  if (target < 0) return ARCHIVE_FATAL;
  if (!in->inMemory && (in->error = host::SeekTo(in->handle, target)) != 0) return ARCHIVE_FATAL;
  in->position = target;
  return target;
}

// Skips by seeking, never past the end of the file.
la_int64_t SkipInput(archive* a, void* data, la_int64_t request) {
  auto* in = static_cast<Input*>(data);
  const std::int64_t step = std::min<std::int64_t>(request, in->size - in->position);
  if (step <= 0) return 0;
  return SeekInput(a, data, step, SEEK_CUR) < 0 ? 0 : step;
}

// Reads up to kReadCap bytes of the current entry's data. False on a read
// error.
bool ReadEntryData(archive* a, std::string& text) {
  text.resize(kReadCap);
  std::size_t got = 0;
  while (got < kReadCap) {
    la_ssize_t n = archive_read_data(a, text.data() + got, kReadCap - got);
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return true;
}

// Reads the rest of the current entry's data and drops it. False on a read
// error.
bool ReadPast(archive* a) {
  char scratch[64 * 1024];
  for (;;) {
    const la_ssize_t n = archive_read_data(a, scratch, sizeof scratch);
    if (n == 0) return true;
    if (n < 0) return false;
  }
}

int BaseFormat(archive* a) { return archive_format(a) & ARCHIVE_FORMAT_BASE_MASK; }

// True when moving past an entry means decompressing it: in a compressed
// stream (a tar.gz), and in the formats that may pack entries into one
// solid stream.
bool SkippingDecompresses(archive* a) {
  if (archive_filter_count(a) > 1) return true;
  const int format = BaseFormat(a);
  return format == ARCHIVE_FORMAT_7ZIP || format == ARCHIVE_FORMAT_RAR ||
         format == ARCHIVE_FORMAT_RAR_V5;
}

// The search over an opened reader. Takes the first top-level FILE_ID.DIZ;
// a DESC.SDI met before it is read and kept in case none follows. Nothing
// when `in` is read block by block and the archive is an lha archive: that
// is searched again from memory.
std::optional<ArchiveDescription> Search(archive* a, Input& in, bool blockwise) {
  ArchiveDescription found;
  found.finding = Finding::NoDescription;
  int best = 0;
  std::int64_t passed = 0;  // the entries' sizes searched past
  for (int entries = 0;; ++entries) {
    if (host::InterruptSignal() != 0) {
      in.stop = Stop::Interrupt;
      break;
    }
    if (entries == kMaxEntries) {
      in.stop = Stop::Entries;
      break;
    }
    // Moving past the last entry reads its contents where that means
    // decompressing them; the first header of a compressed stream too.
    const bool decompressing = entries == 0 ? archive_filter_count(a) > 1 : SkippingDecompresses(a);
    in.reading = decompressing ? Reading::Contents : Reading::Headers;
    archive_entry* e = nullptr;
    const int status = archive_read_next_header(a, &e);
    if (status == ARCHIVE_EOF) break;
    if (found.format.empty() && archive_format_name(a) != nullptr) {
      found.format = archive_format_name(a);
    }
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      // A DESC.SDI read before the damage still stands.
      if (best > 0) return found;
      // An index that cannot be read without a passphrase is not damage.
      if (archive_read_has_encrypted_entries(a) > 0) {
        found.finding = Finding::Encrypted;
      } else {
        found.finding = Finding::Damaged;
        found.detail = ErrorOf(a);
      }
      return found;
    }
    if (blockwise && BaseFormat(a) == ARCHIVE_FORMAT_LHA) return std::nullopt;
    in.reading = Reading::Contents;
    const char* path = archive_entry_pathname(e);
    const int rank = path != nullptr ? DescriptionRank(path) : 0;
    // Only a regular file's own data counts: no link, no folder, no device.
    if (rank > best && archive_entry_filetype(e) == AE_IFREG &&
        archive_entry_hardlink(e) == nullptr && archive_entry_symlink(e) == nullptr) {
      // A FILE_ID.DIZ that cannot be read leaves a DESC.SDI read before it.
      std::string text;
      const bool encrypted = archive_entry_is_encrypted(e) != 0;
      if (encrypted || !ReadEntryData(a, text)) {
        if (best > 0) return found;
        found.entry = path;
        found.finding = encrypted ? Finding::Encrypted : Finding::Damaged;
        if (!encrypted) found.detail = ErrorOf(a);
        return found;
      }
      found.entry = path;
      found.text = std::move(text);
      found.finding = Finding::Description;
      best = rank;
      if (best == 2) return found;
    }
    // Moving on skips the rest of this entry, which may mean decompressing
    // it: a few bytes of upload must not buy unbounded work.
    if (SkippingDecompresses(a)) {
      const std::int64_t size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
      if (size > in.searchCap - passed) {
        in.stop = Stop::ContentBytes;
        break;
      }
      passed += std::max<std::int64_t>(size, 0);
    }
    // libarchive 3.6 loses its place in a 7z stream when it skips an entry
    // whose size is a multiple of 64 KiB (the next entry then reads as
    // truncated): a 7z entry is read through instead, which costs what the
    // skip would, as the entries share one compressed stream.
    if (BaseFormat(a) == ARCHIVE_FORMAT_7ZIP && archive_entry_size(e) > 0 && !ReadPast(a)) {
      if (best > 0) return found;
      found.finding = Finding::Damaged;
      found.detail = ErrorOf(a);
      return found;
    }
  }
  return found;
}

std::string Mebibytes(std::int64_t bytes) {
  return bytes % (1024 * 1024) == 0 ? std::to_string(bytes / (1024 * 1024)) + " MiB"
                                    : std::to_string(bytes) + " bytes";
}

// What the search found once it has ended: where it ended at a bound, or for
// an interrupt, that is the finding, unless a description was read before.
ArchiveDescription Ended(ArchiveDescription found, const Input& in) {
  if (in.stop == Stop::Interrupt) return {Finding::Interrupted, {}, {}, found.format, {}};
  if (in.stop == Stop::None || found.finding == Finding::Description) return found;
  found.finding = Finding::Stopped;
  found.text.clear();
  found.entry.clear();
  switch (in.stop) {
    case Stop::Entries:
      found.detail = std::to_string(kMaxEntries) + " entries";
      break;
    case Stop::HeaderBytes:
      found.detail = Mebibytes(kHeaderBytes) + " of headers";
      break;
    case Stop::ContentBytes:
      found.detail = Mebibytes(in.searchCap) + " of contents";
      break;
    case Stop::LhaWindow:
      found.detail = "the first " + Mebibytes(kLhaWindow) + " of an lha archive";
      break;
    case Stop::None:
    case Stop::Interrupt:
      break;
  }
  return found;
}

ArchiveDescription OpenFailed(archive* a) {
  ArchiveDescription found;
  found.detail = ErrorOf(a);
  // A file that no format recognises is not an archive; one that a format
  // took and could not open is damaged.
  found.finding = archive_format(a) == 0 ? Finding::NotAnArchive : Finding::Damaged;
  return found;
}

// An lha archive's first kLhaWindow bytes, searched from memory in one
// buffer. `cut`: the archive goes on behind them.
ArchiveDescription SearchLha(std::string_view window, bool cut, Input& in) {
  ArchivePtr a = NewReader();
  if (!a) return {Finding::Unreadable, {}, {}, {}, "out of memory"};
  const int status = archive_read_open_memory(a.get(), window.data(), window.size());
  ArchiveDescription found = status == ARCHIVE_OK || status == ARCHIVE_WARN
                                 ? *Search(a.get(), in, false)
                                 : OpenFailed(a.get());
  // Where the window ends, the archive reads as cut short, or as ended.
  if (cut && in.stop == Stop::None &&
      (found.finding == Finding::Damaged || found.finding == Finding::NoDescription)) {
    in.stop = Stop::LhaWindow;
  }
  return Ended(std::move(found), in);
}

// The search over `in`, read block by block through the callbacks. Nothing
// for an lha archive.
std::optional<ArchiveDescription> SearchBlockwise(Input& in) {
  ArchivePtr a = NewReader();
  if (!a) return ArchiveDescription{Finding::Unreadable, {}, {}, {}, "out of memory"};
  archive* r = a.get();
  archive_read_set_read_callback(r, ReadBlock);
  archive_read_set_seek_callback(r, SeekInput);
  archive_read_set_skip_callback(r, SkipInput);
  archive_read_set_callback_data(r, &in);
  const int status = archive_read_open1(r);
  if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return Ended(OpenFailed(r), in);
  std::optional<ArchiveDescription> found = Search(r, in, true);
  if (!found) return found;
  return Ended(std::move(*found), in);
}

}  // namespace

ArchiveDescription ReadDescription(std::string_view bytes, std::int64_t search_cap) {
  Input in;
  in.memory = bytes;
  in.inMemory = true;
  in.size = static_cast<std::int64_t>(bytes.size());
  in.searchCap = search_cap;
  if (std::optional<ArchiveDescription> found = SearchBlockwise(in)) return *found;
  Input again;
  again.searchCap = search_cap;
  const bool cut = in.size > kLhaWindow;
  return SearchLha(bytes.substr(0, cut ? static_cast<std::size_t>(kLhaWindow) : bytes.size()), cut,
                   again);
}

ArchiveDescription ReadFileDescription(std::string_view dos_dir, std::string_view name) {
  ArchiveDescription failed{Finding::Unreadable, {}, {}, {}, {}};
  // The view the directory search of "/U" has just read, unless it is gone
  // or lacks the name: then the directory as it is now.
  std::shared_ptr<const host::DirView> view = host::KeptDosDirectory(dos_dir);
  const host::DirEntry* entry = view ? host::FindEntry(*view, name) : nullptr;
  if (entry == nullptr) {
    view = host::ViewDosDirectory(dos_dir).view;
    entry = view ? host::FindEntry(*view, name) : nullptr;
  }
  if (entry == nullptr) {
    failed.detail = view ? "file not found" : "directory not found";
    return failed;
  }

  Input in;
  if ((in.error = host::OpenForInput(view->host_dir + entry->host_name, in.handle)) != 0 ||
      (in.error = host::FileSize(in.handle, in.size)) != 0) {
    if (in.handle.fd >= 0) host::CloseFile(in.handle);
    failed.detail = "DOS error " + std::to_string(in.error);
    return failed;
  }
  std::optional<ArchiveDescription> found = SearchBlockwise(in);
  if (!found && in.error == 0) {
    // An lha archive: its first kLhaWindow bytes, read into memory a block
    // at a time.
    const bool cut = in.size > kLhaWindow;
    std::string window(static_cast<std::size_t>(cut ? kLhaWindow : in.size), '\0');
    std::size_t have = 0;
    Input again;
    in.error = host::SeekTo(in.handle, 0);
    while (in.error == 0 && have < window.size()) {
      if (host::InterruptSignal() != 0) {
        again.stop = Stop::Interrupt;
        break;
      }
      std::size_t got = 0;
      const std::size_t step = std::min<std::size_t>(kBlock, window.size() - have);
      in.error = host::ReadFile(in.handle, window.data() + have, step, got);
      if (got == 0) break;
      have += got;
    }
    window.resize(have);
    if (in.error == 0) {
      found = again.stop == Stop::Interrupt ? Ended({}, again) : SearchLha(window, cut, again);
    }
  }
  host::CloseFile(in.handle);
  if (in.error != 0) {
    // The file failed, not the archive.
    failed.detail = "DOS error " + std::to_string(in.error);
    return failed;
  }
  return *found;
}

bool Available() { return true; }

}  // namespace diz
