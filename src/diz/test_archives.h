#pragma once
// Test support: small archives made in memory, with libarchive's write API
// where it writes the format, and by hand where it does not (lzh) or where
// the archive must lie about itself (an entry that claims 4 GiB).

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace diz::testing {

struct Member {
  enum Kind { File, Folder, Symlink };
  std::string path;
  std::string data;  // a file's bytes, a symlink's target
  Kind kind = File;
};

// An archive in one of libarchive's write formats: "zip", "7zip", "ustar",
// "tar.gz". `options` go to archive_write_set_options ("zip:encryption=
// zipcrypt"), with `passphrase` when not empty.
inline std::string MakeArchive(std::string_view format, const std::vector<Member>& members,
                               const char* options = nullptr, const char* passphrase = nullptr) {
  archive* a = archive_write_new();
  int ok = ARCHIVE_OK;
  if (format == "zip") {
    ok = archive_write_set_format_zip(a);
  } else if (format == "7zip") {
    ok = archive_write_set_format_7zip(a);
  } else if (format == "ustar") {
    ok = archive_write_set_format_ustar(a);
  } else if (format == "tar.gz") {
    ok = archive_write_set_format_ustar(a);
    if (ok == ARCHIVE_OK) ok = archive_write_add_filter_gzip(a);
  } else {
    ok = ARCHIVE_FATAL;
  }
  if (ok == ARCHIVE_OK && options != nullptr) ok = archive_write_set_options(a, options);
  if (ok == ARCHIVE_OK && passphrase != nullptr) ok = archive_write_set_passphrase(a, passphrase);
  std::string out;
  auto write = [](archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
    static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
    return static_cast<la_ssize_t>(length);
  };
  if (ok == ARCHIVE_OK) ok = archive_write_open(a, &out, nullptr, write, nullptr);
  for (const Member& m : members) {
    if (ok != ARCHIVE_OK) break;
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.path.c_str());
    archive_entry_set_mtime(e, 649252800, 0);  // 1990-07-29 12:00:00
    if (m.kind == Member::Folder) {
      archive_entry_set_filetype(e, AE_IFDIR);
      archive_entry_set_perm(e, 0755);
    } else if (m.kind == Member::Symlink) {
      archive_entry_set_filetype(e, AE_IFLNK);
      archive_entry_set_perm(e, 0777);
      archive_entry_set_symlink(e, m.data.c_str());
    } else {
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, 0644);
      archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
    }
    ok = archive_write_header(a, e);
    if (ok == ARCHIVE_OK && m.kind == Member::File && !m.data.empty() &&
        archive_write_data(a, m.data.data(), m.data.size()) !=
            static_cast<la_ssize_t>(m.data.size())) {
      ok = ARCHIVE_FATAL;
    }
    archive_entry_free(e);
  }
  const std::string error = archive_error_string(a) != nullptr ? archive_error_string(a) : "";
  if (archive_write_close(a) != ARCHIVE_OK && ok == ARCHIVE_OK) ok = ARCHIVE_FATAL;
  archive_write_free(a);
  if (ok != ARCHIVE_OK) throw std::runtime_error("cannot write " + std::string(format) + ": " + error);
  return out;
}

// The zip with the deflated stream of its last entry broken at its start.
inline std::string BreakLastZipEntry(std::string zip) {
  const std::size_t at = zip.rfind("PK\x03\x04");
  if (at == std::string::npos) throw std::runtime_error("not a zip");
  const auto le16 = [&](std::size_t p) {
    return static_cast<std::size_t>(static_cast<unsigned char>(zip[p]) |
                                    static_cast<unsigned char>(zip[p + 1]) << 8);
  };
  const std::size_t data = at + 30 + le16(at + 26) + le16(at + 28);
  zip.replace(data, 8, 8, '\xFF');
  return zip;
}

inline void PutLittle(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The CRC-16 of lzh archives (polynomial 0x8005, reflected, starting at 0).
inline std::uint16_t Crc16(std::string_view data) {
  std::uint16_t crc = 0;
  for (const char byte : data) {
    crc ^= static_cast<unsigned char>(byte);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// An lzh archive of stored ("-lh0-") files with level 0 headers: libarchive
// reads the format but does not write it.
inline std::string MakeLzh(const std::vector<Member>& files) {
  std::string out;
  for (const Member& f : files) {
    std::string h;
    h += "-lh0-";
    PutLittle(h, f.data.size(), 4);  // stored size
    PutLittle(h, f.data.size(), 4);  // original size
    PutLittle(h, 0x14FD6000, 4);     // DOS time and date: 1990-07-29 12:00:00
    h.push_back(0x20);               // attribute: archive
    h.push_back(0);                  // header level
    h.push_back(static_cast<char>(f.path.size()));
    h += f.path;
    PutLittle(h, Crc16(f.data), 2);
    unsigned sum = 0;
    for (const char c : h) sum += static_cast<unsigned char>(c);
    out.push_back(static_cast<char>(h.size()));
    out.push_back(static_cast<char>(sum & 0xFF));
    out += h;
    out += f.data;
  }
  out.push_back(0);  // the end of the archive
  return out;
}

// One member of an lzh archive with a level 2 header, the level whose
// extended headers may take up to 64 KiB: a stored file, its name in an
// extended header, and a comment of `comment` bytes in another. An archive
// is its members one after the other, then a zero byte.
inline std::string LzhLevel2Member(const Member& f, std::size_t comment = 0) {
  const std::vector<std::string> extended = {std::string("\x00\x00\x00", 3),  // the header's CRC
                                             "\x01" + f.path, "\x3F" + std::string(comment, 'c')};
  std::string h = "..-lh0-";  // the header's size comes first, when it is known
  PutLittle(h, f.data.size(), 4);  // stored size
  PutLittle(h, f.data.size(), 4);  // original size
  PutLittle(h, 649252800, 4);      // 1990-07-29 12:00:00
  h.push_back(0x20);
  h.push_back(2);                  // header level
  PutLittle(h, Crc16(f.data), 2);
  h.push_back('M');                // made on MS-DOS
  // Each extended header: its size (its type, its data, the size of the
  // next), then its type and data; a size of 0 ends them.
  for (const std::string& e : extended) {
    PutLittle(h, e.size() + 2, 2);
    h += e;
  }
  PutLittle(h, 0, 2);
  h[0] = static_cast<char>(h.size() & 0xFF);
  h[1] = static_cast<char>(h.size() >> 8);
  // The CRC-16 of the whole header, taken with its own field at zero.
  const std::uint16_t crc = Crc16(h);
  h[27] = static_cast<char>(crc & 0xFF);
  h[28] = static_cast<char>(crc >> 8);
  return h + f.data;
}

// A tar archive of one file whose header claims `claimed` bytes, followed by
// only `data`: the rest of what it claims is not there.
inline std::string TarClaiming(std::string_view name, std::uint64_t claimed, std::string_view data) {
  std::string h(512, '\0');
  h.replace(0, name.size(), name);
  h.replace(100, 7, "0000644");
  h.replace(108, 7, "0000000");
  h.replace(116, 7, "0000000");
  // The size in base 256, which holds what octal digits cannot.
  h[124] = static_cast<char>(0x80);
  for (std::size_t i = 0; i < 8; ++i) h[135 - i] = static_cast<char>((claimed >> (8 * i)) & 0xFF);
  h.replace(136, 11, "04654547700");  // 1990-07-29 12:00:00
  h[156] = '0';
  h.replace(257, 6, std::string("ustar\0", 6));
  h.replace(263, 2, "00");
  h.replace(148, 8, "        ");
  unsigned sum = 0;
  for (const char c : h) sum += static_cast<unsigned char>(c);
  char field[8];
  std::snprintf(field, sizeof field, "%06o", sum);
  h.replace(148, 6, field, 6);
  h[154] = '\0';
  h[155] = ' ';
  return h + std::string(data);
}

}  // namespace diz::testing
