#pragma once
// zip: the zipped lists. A listing that callers fetch by file request is
// packed into a zip archive: each member deflated, every member stamped with
// one time, so that the same listings packed at the same time give the same
// bytes, night after night.
//
// The archive is made in memory with libarchive's write API and handed back
// whole; the caller writes it to its file through a textio channel like any
// other output, so it takes its name whole or not at all. libarchive is given
// no file and opens none.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textio/textio.h"

namespace zip {

// Whether this qelt writes zip archives: false when it was built without
// libarchive.
bool Available();

// One member of an archive: its name inside the archive and its bytes.
struct Member {
  std::string_view name;
  std::string_view bytes;
};

// The zip archive of the members, in their order: each deflated, a regular
// file readable by all (0644), owned by no one (uid and gid 0), with `stamp`
// (seconds since 1970) as its time, which the archive shows in local time.
// Nothing else of the host goes into it. A failure of libarchive, or a build
// without it, is "Device I/O error" (57).
std::string Archive(const std::vector<Member>& members, std::int64_t stamp,
                    textio::CallSite site = textio::CallSite::current());

// The name a listing has inside its archive: the last part of its file name
// as the configuration gives it (behind its last `\`, `/` or drive colon),
// case kept.
std::string_view MemberName(std::string_view file_name);

}  // namespace zip
