// Packing listings into a zip archive with libarchive's write API.
//
// libarchive writes through the callbacks below into a string: it touches no
// file. The entries carry only what is set here (name, size, type, mode and
// time), so the archive's bytes follow from the listings and the stamp alone.

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zip/zip.h"

namespace zip {
namespace {

struct WriterFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
using WriterPtr = std::unique_ptr<archive, WriterFree>;

struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using EntryPtr = std::unique_ptr<archive_entry, EntryFree>;

constexpr int kMode = 0644;

la_ssize_t Collect(archive*, void* out, const void* buffer, size_t length) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

// The member's data, handed over in pieces: libarchive takes a size_t count
// but answers with a signed one, so no piece is bigger than that can hold.
bool WriteData(archive* a, std::string_view bytes) {
  constexpr std::size_t kPiece = 1 << 20;
  while (!bytes.empty()) {
    const std::size_t n = bytes.size() < kPiece ? bytes.size() : kPiece;
    const la_ssize_t done = archive_write_data(a, bytes.data(), n);
    if (done <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

// Packs the members into `out`; false when libarchive refuses.
bool Pack(const std::vector<Member>& members, std::int64_t stamp, std::string& out) {
  WriterPtr writer(archive_write_new());
  archive* a = writer.get();
  if (a == nullptr) return false;
  if (archive_write_set_format_zip(a) != ARCHIVE_OK) return false;
  if (archive_write_set_options(a, "zip:compression=deflate") != ARCHIVE_OK) return false;
  // Written as made, without the padding of a tape block after the end.
  if (archive_write_set_bytes_per_block(a, 0) != ARCHIVE_OK) return false;
  if (archive_write_open(a, &out, nullptr, Collect, nullptr) != ARCHIVE_OK) return false;
  for (const Member& m : members) {
    EntryPtr entry(archive_entry_new());
    archive_entry* e = entry.get();
    if (e == nullptr) return false;
    const std::string name(m.name);
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, kMode);
    archive_entry_set_size(e, static_cast<la_int64_t>(m.bytes.size()));
    archive_entry_set_mtime(e, static_cast<time_t>(stamp), 0);
    if (archive_write_header(a, e) != ARCHIVE_OK) return false;
    if (!WriteData(a, m.bytes)) return false;
    if (archive_write_finish_entry(a) != ARCHIVE_OK) return false;
  }
  return archive_write_close(a) == ARCHIVE_OK;
}

}  // namespace

bool Available() { return true; }

std::string Archive(const std::vector<Member>& members, std::int64_t stamp,
                    textio::CallSite site) {
  std::string out;
  if (!Pack(members, stamp, out)) textio::Fail(textio::err::kDeviceIoError, site);
  return out;
}

}  // namespace zip
