// The archive reader of a qelt built without libarchive: no file is read as
// an archive, so "/U" with DIZ gives every new file its UPDATE text and the
// log says why.

#include <cstdint>
#include <string_view>

#include "diz/diz.h"

namespace diz {
namespace {

ArchiveDescription WithoutLibarchive() {
  return {Finding::Unreadable, {}, {}, {}, "this qelt was built without libarchive"};
}

}  // namespace

bool Available() { return false; }

ArchiveDescription ReadDescription(std::string_view, std::int64_t) { return WithoutLibarchive(); }

ArchiveDescription ReadFileDescription(std::string_view, std::string_view) {
  return WithoutLibarchive();
}

}  // namespace diz
